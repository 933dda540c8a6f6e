# The manual pages as they are installed (compressed): each renders without a
# warning from groff, and make_prime_table(1) names every option that
# `make_prime_table --help` lists.
#   MAN_DIR           the folder of the compressed pages
#   WORK              a scratch folder
#   MAKE_PRIME_TABLE  the program, to ask for its help

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.man: ${message}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(program prime_factors make_prime_table)
  execute_process(COMMAND gzip -dc ${MAN_DIR}/${program}.1.gz
                  OUTPUT_FILE ${WORK}/${program}.1 RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("cannot read ${MAN_DIR}/${program}.1.gz")
  endif()
  # -ww: every warning; -z: no output, only the diagnostics.
  execute_process(COMMAND groff -man -ww -z ${WORK}/${program}.1
                  ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    fail("groff on ${program}(1), status ${status}: ${warnings}")
  endif()
  # The page's own version is the program's.
  file(STRINGS ${WORK}/${program}.1 title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"prime_factors [0-9]+\\.[0-9]+\\.[0-9]+\"")
    fail("${program}(1) has no version in its title: ${title}")
  endif()
endforeach()

execute_process(COMMAND ${MAKE_PRIME_TABLE} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
string(REGEX MATCHALL "(^|[ \n])--?[a-z][a-z-]*" options "${help}")
if(NOT status EQUAL 0 OR options STREQUAL "")
  fail("make_prime_table --help gave no options")
endif()
file(READ ${WORK}/make_prime_table.1 page)
if(NOT page MATCHES "\n\\.SH OPTIONS\n(.*)")
  fail("make_prime_table(1) has no OPTIONS section")
endif()
string(REGEX REPLACE "\n\\.SH .*" "" options_section "${CMAKE_MATCH_1}")
foreach(option IN LISTS options)
  string(STRIP "${option}" option)
  # In the page each hyphen is written \-; a match must be the whole option,
  # -h not found inside --help.
  string(REPLACE "-" "\\\\-" pattern "${option}")
  if(NOT options_section MATCHES "(^|[^-])${pattern}([^a-z]|$)")
    fail("make_prime_table(1) does not describe ${option}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
