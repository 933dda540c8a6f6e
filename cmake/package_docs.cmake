# Makes, at build time, the documents the Linux packages carry in a form of
# their own (cmake -P, run by the package_docs target of packaging.cmake):
#   OUT/debian/changelog.gz  CHANGELOG.md in Debian's changelog format, for the .deb
#   OUT/debian/copyright     LICENSE in Debian's machine-readable copyright format
#   OUT/rpm/changelog        CHANGELOG.md as the entries of an RPM %changelog
#   OUT/man/*.1.gz           the manual pages given, compressed
#   OUT/appstream/<id>.metainfo.xml  the AppStream entry, with every release
# Every .gz is made with gzip -9n: the best compression, and neither name nor
# time stored, so that the same sources give the same bytes.
#
#   SOURCE_DIR  the project's sources (CHANGELOG.md, LICENSE)
#   OUT         the folder for the results
#   PACKAGE     the package's name, prime-factors
#   MAINTAINER  "Name <address>", who signs the changelog entries
#   MAN_PAGES   the manual pages to compress, with | between them
#   METAINFO    the AppStream entry's template; @RELEASES@ becomes the releases

cmake_minimum_required(VERSION 3.25)

function(gzip_to source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed")
  endif()
endfunction()

# Appends text, word-wrapped to 79 columns, to the variable out: its first line
# starts with first, the others with more.
function(append_wrapped out first more text)
  string(REGEX REPLACE "[ ]+" ";" words "${text}")
  set(line "${first}")
  set(fresh TRUE)
  set(result "${${out}}")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" width)
    if(fresh)
      string(APPEND line "${word}")
      set(fresh FALSE)
    elseif(width GREATER 79)
      string(APPEND result "${line}\n")
      set(line "${more}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(APPEND result "${line}\n")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The day of the week of a date, as its English abbreviation (Sakamoto's rule).
function(weekday out year month day)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR n "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${n} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# --- CHANGELOG.md, read into releases --------------------------------------
# Each release has a version, a date, and items "Section|text" in the order of
# the file. Semicolons and brackets would be taken for list syntax, so they
# travel as the control characters 1, 2 and 3 until they are written.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
file(READ ${SOURCE_DIR}/CHANGELOG.md changelog)
string(REPLACE ";" "${semicolon}" changelog "${changelog}")
string(REPLACE "[" "${open}" changelog "${changelog}")
string(REPLACE "]" "${close}" changelog "${changelog}")
string(REPLACE "`" "" changelog "${changelog}")
string(REPLACE "\n" ";" lines "${changelog}")

set(releases "")
set(version "")
set(section "")
set(item "")
macro(end_item)
  if(NOT version STREQUAL "" AND NOT item STREQUAL "")
    list(APPEND items_${version} "${section}|${item}")
  endif()
  set(item "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## ${open}([0-9][^${close}]*)${close} - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    end_item()
    set(version "${CMAKE_MATCH_1}")
    list(APPEND releases ${version})
    math(EXPR month_${version} "1${CMAKE_MATCH_3} - 100")
    math(EXPR day_${version} "1${CMAKE_MATCH_4} - 100")
    set(year_${version} ${CMAKE_MATCH_2})
    set(items_${version} "")
  elseif(line MATCHES "^## ")
    # A heading without a released version (Unreleased): nothing of it is packaged.
    end_item()
    set(version "")
  elseif(line MATCHES "^### (.+)$")
    end_item()
    set(section "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^- (.+)$")
    end_item()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +(.+)$" AND NOT item STREQUAL "")
    string(APPEND item " ${CMAKE_MATCH_1}")
  else()
    end_item()
  endif()
endforeach()
end_item()
if(releases STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md names no released version")
endif()

# --- Debian's changelog and the RPM %changelog -------------------------------
# Debian wants each entry later than the one below it, and CHANGELOG.md gives
# only days: releases of one day get successive hours, the oldest 00:00.
set(previous_date "")
set(same_day 0)
list(REVERSE releases)
foreach(version IN LISTS releases)
  set(date "${year_${version}}-${month_${version}}-${day_${version}}")
  if(date STREQUAL previous_date)
    math(EXPR same_day "${same_day} + 1")
  else()
    set(same_day 0)
  endif()
  set(previous_date "${date}")
  if(same_day LESS 10)
    set(hour_${version} "0${same_day}")
  else()
    set(hour_${version} "${same_day}")
  endif()
endforeach()
list(REVERSE releases)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(debian "")
set(rpm "")
foreach(version IN LISTS releases)
  set(year ${year_${version}})
  set(month ${month_${version}})
  set(day ${day_${version}})
  set(hour ${hour_${version}})
  weekday(name ${year} ${month} ${day})
  math(EXPR index "${month} - 1")
  list(GET months ${index} month_name)
  if(day LESS 10)
    set(day2 "0${day}")
  else()
    set(day2 "${day}")
  endif()

  string(APPEND debian "${PACKAGE} (${version}) unstable; urgency=medium\n\n")
  string(APPEND rpm "* ${name} ${month_name} ${day2} ${year} ${MAINTAINER} - ${version}-1\n")
  set(last_section "")
  foreach(entry IN LISTS items_${version})
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} section)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    if(NOT section STREQUAL last_section)
      string(APPEND debian "  * ${section}:\n")
      set(last_section "${section}")
    endif()
    append_wrapped(debian "    - " "      " "${text}")
    append_wrapped(rpm "- " "  " "${section}: ${text}")
  endforeach()
  string(APPEND debian
         "\n -- ${MAINTAINER}  ${name}, ${day2} ${month_name} ${year} ${hour}:00:00 +0000\n\n")
  string(APPEND rpm "\n")
endforeach()
string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
string(REGEX REPLACE "\n\n$" "\n" rpm "${rpm}")
foreach(kind debian rpm)
  string(REPLACE "${semicolon}" ";" ${kind} "${${kind}}")
  string(REPLACE "${open}" "[" ${kind} "${${kind}}")
  string(REPLACE "${close}" "]" ${kind} "${${kind}}")
endforeach()

file(MAKE_DIRECTORY ${OUT}/debian ${OUT}/rpm ${OUT}/man)
file(WRITE ${OUT}/debian/changelog "${debian}")
gzip_to(${OUT}/debian/changelog ${OUT}/debian/changelog.gz)
file(WRITE ${OUT}/rpm/changelog "${rpm}")

# --- Debian's copyright file -------------------------------------------------
# LICENSE is the MIT license: a title, the copyright line, then the terms.
# Debian calls this license Expat.
file(READ ${SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE is not the MIT license with one copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
# In a field's text, each line starts with a space and an empty line is " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${OUT}/debian/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: prime_factors\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     " ${terms}\n")

# --- The manual pages ----------------------------------------------------------
string(REPLACE "|" ";" man_pages "${MAN_PAGES}")
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  gzip_to(${page} ${OUT}/man/${name}.gz)
endforeach()

# --- The AppStream entry's releases ----------------------------------------------
set(release_lines "")
foreach(version IN LISTS releases)
  set(date "${year_${version}}")
  foreach(part month day)
    if(${part}_${version} LESS 10)
      string(APPEND date "-0${${part}_${version}}")
    else()
      string(APPEND date "-${${part}_${version}}")
    endif()
  endforeach()
  list(APPEND release_lines "    <release version=\"${version}\" date=\"${date}\"/>")
endforeach()
string(JOIN "\n" RELEASES ${release_lines})
get_filename_component(metainfo_name ${METAINFO} NAME)
string(REGEX REPLACE "\\.in$" "" metainfo_name "${metainfo_name}")
configure_file(${METAINFO} ${OUT}/appstream/${metainfo_name} @ONLY)
