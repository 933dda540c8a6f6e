# The pages' links and references hold: in README.md, CHANGELOG.md,
# docs/*.md and fuzz/README.md, every link [text](target) names a file or
# folder of the sources and, after "#", a heading of that page (GitHub's
# anchor of it); every heading named in words, as these pages name them
# (above, "Heading"; below, "Heading"; see "Heading"; page.md, "Heading";
# [page.md](page.md), "Heading"), is a heading of that page, above or below
# the words as they say (the quoted words the heading's, but for a date or
# a note in brackets at its end); every path of the
# sources in a code span (`web/src/main.js`) names a file or folder that
# exists. The sources' comments that name a page's heading, as
# (docs/<page>.md, "<heading>"), are held to the same.
#
#   cmake -DSOURCE_DIR=<the sources> -P doc_links.cmake
cmake_policy(VERSION 3.25)

set_property(GLOBAL PROPERTY failures 0)
function(fail text)
  message(SEND_ERROR "${text}")
  get_property(failures GLOBAL PROPERTY failures)
  math(EXPR failures "${failures} + 1")
  set_property(GLOBAL PROPERTY failures ${failures})
endfunction()

# The folders whose paths a code span may name: those of the sources.
set(roots app bench cmake docs fuzz man number primes tests tools web .ci)

# GitHub's anchor of a heading: lower case, without punctuation, each space
# a hyphen.
function(anchor_of text out)
  string(TOLOWER "${text}" slug)
  string(REGEX REPLACE "[]!\"#$%&'()*+,./:;<=>?@[\\^`{|}~]" "" slug "${slug}")
  string(REPLACE " " "-" slug "${slug}")
  set(${out} "${slug}" PARENT_SCOPE)
endfunction()

# The characters that CMake's lists take for their own (";", "[", "]") are
# read as others, which no page holds.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)

# A page's headings, as heads_<page> (their words) and anchors_<page> (their
# anchors, a second of the same name with "-1" after it, and so on); its
# text flattened to one line, as text_<page>, and each heading's offset in
# it, as offsets_<page>.
function(read_page page)
  file(READ ${SOURCE_DIR}/${page} content)
  string(REPLACE ";" "${semicolon}" content "${content}")
  string(REPLACE "[" "${open}" content "${content}")
  string(REPLACE "]" "${close}" content "${content}")
  string(REGEX REPLACE "[ \t]*\n[ \t]*" " " flat " ${content}")
  set(heads)
  set(anchors)
  set(offsets)
  string(REGEX MATCHALL "\n#+ +[^\n]*" lines "\n${content}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n#+ +" "" head "${line}")
    string(STRIP "${head}" head)
    string(REGEX REPLACE "^\n" "" line "${line}")
    string(FIND "${flat}" " ${line}" offset)
    string(REPLACE "${semicolon}" ";" plain "${head}")
    string(REPLACE "${open}" "[" plain "${plain}")
    string(REPLACE "${close}" "]" plain "${plain}")
    anchor_of("${plain}" anchor)
    set(unique "${anchor}")
    set(n 0)
    while(unique IN_LIST anchors)
      math(EXPR n "${n} + 1")
      set(unique "${anchor}-${n}")
    endwhile()
    list(APPEND heads "${head}")
    list(APPEND anchors "${unique}")
    list(APPEND offsets ${offset})
  endforeach()
  string(MAKE_C_IDENTIFIER "${page}" id)
  set(heads_${id} "${heads}" PARENT_SCOPE)
  set(anchors_${id} "${anchors}" PARENT_SCOPE)
  set(offsets_${id} "${offsets}" PARENT_SCOPE)
  set(text_${id} "${flat}" PARENT_SCOPE)
endfunction()

# A source path relative to the folder of page: its path from the sources'
# root, in out.
function(resolve page target out)
  get_filename_component(folder "${page}" DIRECTORY)
  if(folder)
    set(target "${folder}/${target}")
  endif()
  cmake_path(NORMAL_PATH target)
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# Whether words (a heading, or its words before a last bracket) name a
# heading of page; when
# where is "above" or "below", one that stands there of offset. Fails with
# what, the reference as written.
function(check_heading from page words where offset what)
  if(NOT EXISTS ${SOURCE_DIR}/${page} OR NOT page MATCHES "\\.md$")
    fail("${from}: ${what}: no such page")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${page}" id)
  if(NOT DEFINED heads_${id})
    read_page(${page})
    set(heads_${id} "${heads_${id}}" PARENT_SCOPE)
    set(anchors_${id} "${anchors_${id}}" PARENT_SCOPE)
    set(offsets_${id} "${offsets_${id}}" PARENT_SCOPE)
    set(text_${id} "${text_${id}}" PARENT_SCOPE)
  endif()
  set(found FALSE)
  set(i 0)
  foreach(head IN LISTS heads_${id})
    string(REGEX REPLACE " \\([^()]*\\)$" "" short "${head}")
    list(GET offsets_${id} ${i} at)
    math(EXPR i "${i} + 1")
    if(NOT words STREQUAL head AND NOT words STREQUAL short)
      continue()
    endif()
    if((where STREQUAL "above" AND at GREATER offset) OR
       (where STREQUAL "below" AND at LESS offset))
      continue()
    endif()
    set(found TRUE)
  endforeach()
  if(NOT found)
    if(where STREQUAL "")
      fail("${from}: ${what}: ${page} has no such heading")
    else()
      fail("${from}: ${what}: no such heading ${where}")
    endif()
  endif()
endfunction()

set(pages README.md CHANGELOG.md fuzz/README.md)
file(GLOB docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
list(APPEND pages ${docs})
foreach(page IN LISTS pages)
  read_page(${page})
endforeach()

foreach(page IN LISTS pages)
  string(MAKE_C_IDENTIFIER "${page}" id)
  set(text "${text_${id}}")

  # Links.
  string(REGEX MATCHALL "${close}\\([^) ]+\\)" links "${text}")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^${close}\\((.*)\\)$" "\\1" target "${link}")
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    string(FIND "${target}" "#" hash)
    if(hash EQUAL -1)
      set(file "${target}")
      set(fragment "")
    else()
      string(SUBSTRING "${target}" 0 ${hash} file)
      math(EXPR after "${hash} + 1")
      string(SUBSTRING "${target}" ${after} -1 fragment)
    endif()
    if(file STREQUAL "")
      set(file_path "${page}")
    else()
      resolve("${page}" "${file}" file_path)
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${file_path})
      fail("${page}: (${target}): no such file")
      continue()
    endif()
    if(NOT fragment STREQUAL "")
      string(MAKE_C_IDENTIFIER "${file_path}" target_id)
      if(NOT DEFINED anchors_${target_id})
        read_page(${file_path})
      endif()
      if(NOT fragment IN_LIST anchors_${target_id})
        fail("${page}: (${target}): ${file_path} has no heading of that anchor")
      endif()
    endif()
  endforeach()

  # Headings named in words, in this page or another.
  set(rest "${text}")
  set(base 0)
  while(rest MATCHES "(\\((above|below), |see |(${close}\\(|[ (`])([a-z_/]+\\.md)`?\\)?, )\"([^\"]+)\"")
    set(match "${CMAKE_MATCH_0}")
    set(where "${CMAKE_MATCH_2}")
    set(named "${CMAKE_MATCH_4}")
    set(words "${CMAKE_MATCH_5}")
    string(FIND "${rest}" "${match}" at)
    math(EXPR offset "${base} + ${at}")
    if(named STREQUAL "")
      set(target_page "${page}")
    else()
      resolve("${page}" "${named}" target_page)
    endif()
    check_heading("${page}" "${target_page}" "${words}" "${where}" ${offset} "${match}")
    string(LENGTH "${match}" length)
    math(EXPR skip "${at} + ${length}")
    string(SUBSTRING "${rest}" ${skip} -1 rest)
    math(EXPR base "${base} + ${skip}")
  endwhile()

  # Paths of the sources in code spans.
  string(REGEX MATCHALL "`[^` ]+`" spans "${text}")
  foreach(span IN LISTS spans)
    string(REGEX REPLACE "^`(.*)`$" "\\1" path "${span}")
    if(NOT path MATCHES "^([a-z.]+)/[A-Za-z0-9_./-]*$")
      continue()
    endif()
    if(NOT CMAKE_MATCH_1 IN_LIST roots)
      continue()
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${path})
      fail("${page}: `${path}`: no such file or folder")
    endif()
  endforeach()
endforeach()

# The sources' comments that name a page's heading.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES false
     ${SOURCE_DIR}/*.js ${SOURCE_DIR}/*.mjs ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h
     ${SOURCE_DIR}/*.cmake ${SOURCE_DIR}/CMakeLists.txt)
list(FILTER sources EXCLUDE REGEX "^(build|\\.git)/|/node_modules/")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "docs/[a-z_]+\\.md, \"")
  foreach(line IN LISTS lines)
    if(line MATCHES "(docs/[a-z_]+\\.md), \"([^\"]+)\"")
      check_heading("${source}" "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "" 0 "${CMAKE_MATCH_0}")
    endif()
  endforeach()
endforeach()

get_property(failures GLOBAL PROPERTY failures)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} link(s) or reference(s) of the pages do not hold")
endif()
