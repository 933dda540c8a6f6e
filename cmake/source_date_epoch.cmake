# The time every package records, in seconds since 1970 (UTC): the
# SOURCE_DATE_EPOCH of the environment when a builder sets one; otherwise the
# date of the sources' last commit, when they are a git checkout of their own;
# otherwise the day of the newest release in CHANGELOG.md, at midnight. The
# same sources thus give the same time, whenever and wherever they are built.
#
#   source_date_epoch(<variable> <source folder>)
include_guard(GLOBAL)

# Days from 1970-01-01 to a date of the proleptic Gregorian calendar
# (the civil-from-days inverse: years counted from March, so that the leap
# day ends the year).
function(days_since_1970 out year month day)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR shifted_month "${month} - 3")
  else()
    math(EXPR shifted_month "${month} + 9")
  endif()
  math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

function(source_date_epoch out source_dir)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: $ENV{SOURCE_DATE_EPOCH}")
    endif()
    set(${out} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
    return()
  endif()
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" real_source_dir)
    endif()
    if(status EQUAL 0 AND top STREQUAL real_source_dir)
      execute_process(COMMAND ${GIT_PROGRAM} -C ${source_dir} log -1 --format=%ct
                      OUTPUT_VARIABLE seconds OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND seconds MATCHES "^[0-9]+$")
        set(${out} ${seconds} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()
  file(STRINGS ${source_dir}/CHANGELOG.md releases
       REGEX "^## \\[[0-9][^]]*\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  if(NOT releases)
    message(FATAL_ERROR "CHANGELOG.md names no released version with a date")
  endif()
  list(GET releases 0 newest)
  string(REGEX MATCH "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date "${newest}")
  math(EXPR month "1${CMAKE_MATCH_2} - 100")
  math(EXPR day "1${CMAKE_MATCH_3} - 100")
  days_since_1970(days ${CMAKE_MATCH_1} ${month} ${day})
  math(EXPR seconds "${days} * 86400")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()
