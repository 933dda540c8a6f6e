# Windows programs carry a version resource that Explorer's Properties page
# shows: product, description, version, copyright and license. windres from
# the MinGW-w64 toolchain compiles it (CMake enables the RC language itself
# for a Windows GNU toolchain); other platforms have no such thing.
include_guard(GLOBAL)

# Attaches to the program target a version resource with this description.
function(add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/version_info.cmake)
  set(RC_TARGET ${target})
  set(RC_DESCRIPTION "${description}")
  set(rc_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc_file} @ONLY)
  target_sources(${target} PRIVATE ${rc_file})
endfunction()
