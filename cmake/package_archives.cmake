# Run by cpack after each generator, before the checksums
# (CPACK_POST_BUILD_SCRIPTS): the .tar.gz and the .zip are made again from the
# staged files, the same bytes from the same files. cpack's own archives list
# the members in the order the file system happens to give them, and its .zip
# records each file's access and change times and the builder's user.
#   .tar.gz  GNU tar, members sorted by name, owner root, every time
#            SOURCE_DATE_EPOCH; gzip -n keeps the time and name out of its header
#   .zip     Info-ZIP, members sorted by name, no extra fields (-X: no times
#            beyond the DOS one, no owner), the DOS time read in UTC
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
  get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
  file(REMOVE ${package})
  if(package MATCHES "\\.tar\\.gz$")
    find_program(TAR_PROGRAM tar REQUIRED)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    execute_process(
      COMMAND ${TAR_PROGRAM} --create --format=gnu --sort=name
              --owner=root:0 --group=root:0 "--mtime=@$ENV{SOURCE_DATE_EPOCH}" ${top}
      COMMAND ${GZIP_PROGRAM} -9 -n
      WORKING_DIRECTORY ${parent}
      OUTPUT_FILE ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  else()
    find_program(ZIP_PROGRAM zip REQUIRED)
    file(GLOB_RECURSE members RELATIVE ${parent} "${CPACK_TEMPORARY_DIRECTORY}/*")
    list(SORT members)
    set(ENV{TZ} UTC0)
    execute_process(COMMAND ${ZIP_PROGRAM} -X -D -9 -q ${package} ${members}
                    WORKING_DIRECTORY ${parent}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
