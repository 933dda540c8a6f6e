# A link's launcher that keeps what the linker writes on its standard output
# in a file: runs the command after "--", its standard output into OUTPUT,
# its errors passed on, and fails as it fails. ("--" keeps cmake from taking
# the command's own -D options for its.)
#
#   cmake -DOUTPUT=<file> -P link_output.cmake -- <command>...
set(command)
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the link failed (${status})")
endif()
