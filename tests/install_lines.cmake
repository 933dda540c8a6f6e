# The install lines of the docs and of the configure messages name the Debian
# packages of .ci/packages, the lists .ci/run installs: each line all the
# packages of the lists it is for, and nothing that is in none of the lists it
# may draw on. Every install line of a file checked here is one of its rules,
# in order, so that a new line, a line gone or a package renamed on one side
# only fails.
#
#   cmake -DSOURCE_DIR=<the sources> -P install_lines.cmake
#
# A rule is "<lists it names whole>:<lists it may also draw on>", each a
# "+"-joined list of .ci/packages's names.
cmake_policy(VERSION 3.25)
set(rules
  "README.md" "build:"
  "docs/building.md" "cross:build" "windows:build" "web+npm:build"
  "docs/windows.md" "windows:build"
  "docs/packaging.md" "package:"
  "tests/web/CMakeLists.txt" ":web")
# docs/testing.md's table, a row per workflow: its first cell, and the rule
# of the first code span of its second.
set(table_rules
  "`test`" "build+test:"
  "`sanitize`, `fuzz`" "sanitize:"
  "`windows`" "windows:"
  "`linux-arm64`, `linux-s390x`" "cross:"
  "`package`" "package:"
  "`web`" "web:"
  "`.ci/tidy`" "tidy:")

set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# .ci/packages: the packages of each list, as packages_<name>.
file(STRINGS ${SOURCE_DIR}/.ci/packages lines REGEX "^[a-z0-9-]+:")
set(names)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([a-z0-9-]+): *(.*)$" _ "${line}")
  separate_arguments(packages_${CMAKE_MATCH_1} UNIX_COMMAND "${CMAKE_MATCH_2}")
  list(APPEND names ${CMAKE_MATCH_1})
endforeach()

# The packages of the lists joined by "+" in text.
function(packages_of out text)
  string(REPLACE "+" ";" lists "${text}")
  set(all)
  foreach(list IN LISTS lists)
    if(list STREQUAL "")
      continue()
    endif()
    if(NOT list IN_LIST names)
      message(FATAL_ERROR "no list '${list}' in .ci/packages")
    endif()
    list(APPEND all ${packages_${list}})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Checks the packages named where against rule.
function(check_line where named rule)
  string(REPLACE ":" ";" fields "${rule}:")
  list(GET fields 0 whole)
  list(GET fields 1 also)
  packages_of(required "${whole}")
  packages_of(allowed "${whole}+${also}")
  foreach(package IN LISTS required)
    if(NOT package IN_LIST named)
      fail("${where}: '${package}' of .ci/packages (${whole}) is missing from: ${named}")
    endif()
  endforeach()
  foreach(package IN LISTS named)
    if(NOT package IN_LIST allowed)
      fail("${where}: '${package}' is in none of .ci/packages's ${whole} ${also}")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# The install lines of the files with rules: "apt install" or "apt-get
# install" and its words up to a backtick, a double quote or the end of the
# line, or, in a code span that goes on, the next line's backtick. Lines
# that install a package file (./...) or name a variable are not lists.
list(LENGTH rules count)
set(i 0)
while(i LESS count)
  list(GET rules ${i} file)
  math(EXPR i "${i} + 1")
  set(expected)
  while(i LESS count)
    list(GET rules ${i} rule)
    if(NOT rule MATCHES ":")
      break()
    endif()
    list(APPEND expected "${rule}")
    math(EXPR i "${i} + 1")
  endwhile()

  file(READ ${SOURCE_DIR}/${file} text)
  string(REGEX MATCHALL "apt(-get)? install [^`\"\n]*(\n[^`\"\n]*[`\"])?" found "${text}")
  set(lines)
  foreach(line IN LISTS found)
    string(REGEX REPLACE "^apt(-get)? install " "" line "${line}")
    string(REGEX REPLACE "[`\"\n]+" " " line "${line}")
    if(NOT line MATCHES "[/$]|\\.\\.\\.")
      list(APPEND lines "${line}")
    endif()
  endforeach()
  list(LENGTH lines found_count)
  list(LENGTH expected expected_count)
  if(NOT found_count EQUAL expected_count)
    fail("${file}: ${found_count} install lines, where ${expected_count} are checked: ${lines}")
    continue()
  endif()
  foreach(line rule IN ZIP_LISTS lines expected)
    separate_arguments(named UNIX_COMMAND "${line}")
    check_line("${file}" "${named}" "${rule}")
  endforeach()
endwhile()

# docs/testing.md's table of what each workflow needs.
file(STRINGS ${SOURCE_DIR}/docs/testing.md rows REGEX "^\\| `[^|]*` \\| `")
set(seen)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| (`[^|]*`) \\| `([^`]*)`" _ "${row}")
  set(cell "${CMAKE_MATCH_1}")
  list(FIND table_rules "${cell}" at)
  if(at LESS 0)
    continue()
  endif()
  math(EXPR at "${at} + 1")
  list(GET table_rules ${at} rule)
  separate_arguments(named UNIX_COMMAND "${CMAKE_MATCH_2}")
  check_line("docs/testing.md, ${cell}" "${named}" "${rule}")
  list(APPEND seen "${cell}")
endforeach()
list(LENGTH table_rules count)
math(EXPR last "${count} - 2")
foreach(k RANGE 0 ${last} 2)
  list(GET table_rules ${k} cell)
  if(NOT cell IN_LIST seen)
    fail("docs/testing.md: no row ${cell} in the table of packages")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} install lines disagree with .ci/packages")
endif()
message(STATUS "the install lines agree with .ci/packages")
