# What the rebuild checks share (tests/package/check_reproducible.cmake,
# tests/web/check_rebuild.cmake). The including script names itself in
# CHECK_NAME first.
#
#   fail(<message>...)  ends the check, its name before the message
#   run(<command>...)   runs a command; fails with its output if it fails
#   copy_sources(<source folder> <copy folder> <epoch variable>)
# copies the files git tracks, as they are in the work tree, or every file
# but the build folders when this is no checkout; makes every copied file ten
# years old; and sets the epoch variable to the sources' time
# (source_date_epoch.cmake), computed from the original, since the copy is no
# git checkout.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${CHECK_NAME}: ${message}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("${ARGN} failed:\n${out}")
  endif()
endfunction()

function(copy_sources source copy epoch_variable)
  file(MAKE_DIRECTORY ${copy})
  source_date_epoch(epoch ${source})
  set(${epoch_variable} ${epoch} PARENT_SCOPE)
  execute_process(COMMAND git -C ${source} ls-files
                  OUTPUT_VARIABLE tracked RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND NOT tracked STREQUAL "")
    string(REPLACE "\n" ";" files "${tracked}")
  else()
    file(GLOB_RECURSE files RELATIVE ${source} ${source}/*)
    list(FILTER files EXCLUDE REGEX "^(build|\\.git)/")
  endif()
  foreach(name IN LISTS files)
    if(EXISTS ${source}/${name})
      get_filename_component(folder ${copy}/${name} DIRECTORY)
      file(COPY ${source}/${name} DESTINATION ${folder})
    endif()
  endforeach()
  file(GLOB_RECURSE copied LIST_DIRECTORIES true ${copy}/*)
  run(touch -d "2016-02-29 12:34:56" ${copied})
endfunction()
