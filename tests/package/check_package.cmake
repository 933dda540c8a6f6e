# Unpacks one package into WORK and runs its programs from there.
#   KIND       deb, tgz or zip
#   PACKAGES   the folder cpack wrote the packages to
#   EXE_SUFFIX .exe for Windows programs
#   LINE_END   LF, or CRLF for a Windows console
#   EMULATOR   what runs the programs (Wine), with | between its words
#   OBJDUMP    objdump for the programs' target, to list the DLLs they import

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.${KIND}: ${message}")
endfunction()

# Runs a program from the package in WORK/run; OUT names the file that takes
# its standard output.
function(run_unpacked program input_file out)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
  execute_process(
    COMMAND ${emulator} ${program}
    WORKING_DIRECTORY ${WORK}/run
    INPUT_FILE ${input_file}
    OUTPUT_FILE ${out}
    ERROR_VARIABLE err
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("${program} ended with status ${status}, standard error: ${err}")
  endif()
endfunction()

set(extension ${KIND})
if(KIND STREQUAL "tgz")
  set(extension tar.gz)
endif()
file(GLOB archives ${PACKAGES}/*.${extension})
list(LENGTH archives count)
if(NOT count EQUAL 1)
  fail("expected one .${extension} in ${PACKAGES}, found: ${archives}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked ${WORK}/run)

# What the package holds, and where.
if(KIND STREQUAL "deb")
  execute_process(COMMAND dpkg-deb -x ${archives} ${WORK}/unpacked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("dpkg-deb -x failed")
  endif()
  set(root ${WORK}/unpacked/usr)
  set(expected_files bin/make_prime_table bin/prime_factors
                     share/doc/prime-factors/README.md)
  foreach(field Package Version Maintainer Description Depends)
    execute_process(COMMAND dpkg-deb -f ${archives} ${field}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(value STREQUAL "")
      fail("the control file has no ${field}")
    endif()
    set(control_${field} "${value}")
  endforeach()
  if(NOT control_Package STREQUAL "prime-factors" OR NOT control_Version STREQUAL "1.0.0")
    fail("package ${control_Package} version ${control_Version}")
  endif()
  # Both programs need the C++ library and the C library; dpkg-shlibdeps
  # names them with the versions the binaries ask for.
  if(NOT control_Depends MATCHES "libc6 \\(>= " OR
     NOT control_Depends MATCHES "libstdc\\+\\+6 \\(>= ")
    fail("dependencies not computed from the binaries: ${control_Depends}")
  endif()
  if(NOT control_Description MATCHES "\n")
    fail("no long description: ${control_Description}")
  endif()
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archives}
                  WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("cannot unpack ${archives}")
  endif()
  file(GLOB root LIST_DIRECTORIES true ${WORK}/unpacked/*)
  if(KIND STREQUAL "zip")
    set(expected_files README.md bin/make_prime_table.exe bin/prime_factors.exe)
  else()
    set(expected_files bin/make_prime_table bin/prime_factors
                       share/doc/prime-factors/README.md)
  endif()
endif()
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
if(NOT files STREQUAL expected_files)
  fail("holds ${files}, expected ${expected_files}")
endif()

# A Windows program must run alone: it may import only DLLs that come with
# Windows, none of the compiler's own.
if(KIND STREQUAL "zip")
  foreach(program make_prime_table prime_factors)
    execute_process(COMMAND ${OBJDUMP} -p ${root}/bin/${program}.exe
                    OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
    if(NOT status EQUAL 0 OR imports STREQUAL "")
      fail("cannot read the imports of ${program}.exe")
    endif()
    foreach(import IN LISTS imports)
      string(TOLOWER "${import}" import)
      if(NOT import MATCHES "^dll name: (kernel32|msvcrt|advapi32|user32|ntdll)\\.dll$")
        fail("${program}.exe needs a DLL that Windows does not have: ${import}")
      endif()
    endforeach()
  endforeach()
endif()

# The programs from the package: the full table, then the worst case.
file(WRITE ${WORK}/no_input "")
run_unpacked(${root}/bin/make_prime_table${EXE_SUFFIX} ${WORK}/no_input ${WORK}/table_out)
file(READ ${WORK}/run/numeriPrimi.txt head LIMIT 64)
if(NOT head MATCHES "^Numeri primi per scomporre ogni N fino a 1000000000000000\n2\t3\t5\t")
  fail("unexpected table: ${head}")
endif()
file(SIZE ${WORK}/run/numeriPrimi.txt table_size)
if(table_size LESS 16000000)
  fail("the table has only ${table_size} bytes")
endif()

file(WRITE ${WORK}/in "999999999999989\n\n")
run_unpacked(${root}/bin/prime_factors${EXE_SUFFIX} ${WORK}/in ${WORK}/out)
if(LINE_END STREQUAL "CRLF")
  set(nl "\r\n")
else()
  set(nl "\n")
endif()
file(WRITE ${WORK}/expected
     "Questo programma scompone un numero N nei suoi fattori primi. ${nl}${nl}"
     "Inserisci il valore di N: I fattori primi di 999999999999989 sono: "
     "999999999999989${nl}${nl}"
     "Inserire un carattere e premere invio per terminare... ")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/expected ${WORK}/out
                RESULT_VARIABLE differ)
if(differ)
  file(READ ${WORK}/out got)
  fail("prime_factors answered: ${got}")
endif()
file(REMOVE_RECURSE ${WORK})
