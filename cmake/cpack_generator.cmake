# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
# The .deb takes the license and the changelog in Debian's forms; the install
# rules in packaging.cmake look at PRIME_FACTORS_DEBIAN_DOCS to choose.
# The .deb and the .rpm also take the menu entry and the AppStream entry,
# which name the folders they install into (PRIME_FACTORS_SYSTEM_PACKAGE).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_CUSTOM_INSTALL_VARIABLES
      "PRIME_FACTORS_DEBIAN_DOCS=ON" "PRIME_FACTORS_SYSTEM_PACKAGE=ON")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_CUSTOM_INSTALL_VARIABLES "PRIME_FACTORS_SYSTEM_PACKAGE=ON")
endif()

# Every time the packages record is the commit's (source_date_epoch.cmake):
# the staged files' times (package_staging.cmake), and through
# SOURCE_DATE_EPOCH in the environment those that rpmbuild and dpkg's tools
# write.
include(${CPACK_PRIME_FACTORS_SOURCE_DIR}/cmake/source_date_epoch.cmake)
source_date_epoch(epoch ${CPACK_PRIME_FACTORS_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
