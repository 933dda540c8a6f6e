# Packs the page, the files MEMBERS of the folder SITE, as PACKAGES/NAME.zip,
# with the same rules as the other packages' archives
# (cmake/package_archives.cmake): members sorted, every file time the
# sources' own, no extra fields; then lists it in SHA256SUMS beside them
# (cmake/write_sha256sums.cmake).
#   SITE, MEMBERS, NAME, PACKAGES, VERSION, SOURCE_DIR
include(${SOURCE_DIR}/cmake/source_date_epoch.cmake)
source_date_epoch(EPOCH ${SOURCE_DIR})
set(staging ${PACKAGES}/web-staging)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging}/${NAME} ${PACKAGES})
foreach(member IN LISTS MEMBERS)
  file(COPY ${SITE}/${member} DESTINATION ${staging}/${NAME}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
file(GLOB staged ${staging}/${NAME}/*)
execute_process(COMMAND touch -d "@${EPOCH}" ${staged} COMMAND_ERROR_IS_FATAL ANY)

set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(CPACK_PACKAGE_FILES ${PACKAGES}/${NAME}.zip)
set(CPACK_TEMPORARY_DIRECTORY ${staging}/${NAME})
include(${SOURCE_DIR}/cmake/package_archives.cmake)
file(REMOVE_RECURSE ${staging})

set(CPACK_PACKAGE_DIRECTORY ${PACKAGES})
set(CPACK_PACKAGE_NAME prime-factors)
set(CPACK_PACKAGE_VERSION ${VERSION})
include(${SOURCE_DIR}/cmake/write_sha256sums.cmake)
