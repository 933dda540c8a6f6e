# Run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS): puts the
# SHA256 of each package the generator made (CPACK_PACKAGE_FILES) into
# SHA256SUMS beside the packages, in the form `sha256sum -c` reads. A line of
# an earlier run stays only while its package is still in the folder, so once
# every generator of a run is done the file covers exactly this version's
# packages.
set(sums_file ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
set(names "")
if(EXISTS ${sums_file})
  file(STRINGS ${sums_file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9a-f]+)  (.+)$" AND EXISTS ${CPACK_PACKAGE_DIRECTORY}/${CMAKE_MATCH_2})
      list(APPEND names "${CMAKE_MATCH_2}")
      set(sum_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  file(SHA256 ${package} sum_${name})
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  if(name MATCHES "^${CPACK_PACKAGE_NAME}[-_]${CPACK_PACKAGE_VERSION}[-_.]")
    string(APPEND sums "${sum_${name}}  ${name}\n")
  endif()
endforeach()
file(WRITE ${sums_file} "${sums}")
