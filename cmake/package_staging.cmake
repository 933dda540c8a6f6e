# Run by cpack once the files of a package are staged and before the package
# is made (CPACK_PRE_BUILD_SCRIPTS). Every file and folder gets the time of
# SOURCE_DATE_EPOCH (set by cpack_generator.cmake), so that the package records
# the commit's time rather than the moment of the build or of the checkout,
# and the same modes whatever the builder's umask: readable by all, writable
# by the owner alone, programs and folders executable.
find_program(TOUCH_PROGRAM touch REQUIRED)
find_program(CHMOD_PROGRAM chmod REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND staged "${CPACK_TEMPORARY_DIRECTORY}")
list(SORT staged)
execute_process(COMMAND ${CHMOD_PROGRAM} u+rw,go-w,a+rX ${staged}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${TOUCH_PROGRAM} -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged}
                COMMAND_ERROR_IS_FATAL ANY)
