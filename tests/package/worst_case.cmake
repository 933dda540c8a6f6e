# The answer a program of a package must give to the worst case,
# 999999999999989 (a prime: the whole table is tried), then Enter: the whole
# dialogue, byte for byte, with the line ends nl of its system. `who` names
# the program in the failure; the caller's fail() reports it.
function(expect_worst_case_answer output nl who)
  set(expected
      "Questo programma scompone un numero N nei suoi fattori primi. ${nl}${nl}"
      "Inserisci il valore di N: I fattori primi di 999999999999989 sono: "
      "999999999999989${nl}${nl}"
      "Inserire un carattere e premere invio per terminare... ")
  list(JOIN expected "" expected)
  file(WRITE ${output}.expected "${expected}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${output}.expected ${output}
                  RESULT_VARIABLE differ)
  if(differ)
    file(READ ${output} got)
    fail("${who} answered: ${got}")
  endif()
endfunction()
