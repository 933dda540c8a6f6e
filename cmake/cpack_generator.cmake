# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).
# The .deb takes the license and the changelog in Debian's forms; the install
# rules in packaging.cmake look at PRIME_FACTORS_DEBIAN_DOCS to choose.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_CUSTOM_INSTALL_VARIABLES "PRIME_FACTORS_DEBIAN_DOCS=ON")
endif()
