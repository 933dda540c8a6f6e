# The same sources give the same programs, whatever the folder and the time of
# the build (PRIME_FACTORS_REPRODUCIBLE, on in the presets that make packages):
# the build's own folders are written as "." wherever a path gets into an
# object (file names of assertions, debug information), and a Windows program
# records no link time in its header. Times in the packages themselves are
# the commit's: see cpack_generator.cmake.
include_guard(GLOBAL)

option(PRIME_FACTORS_REPRODUCIBLE "Keep the build's folders and time out of the programs" OFF)
if(NOT PRIME_FACTORS_REPRODUCIBLE)
  return()
endif()

# The build folder may lie inside the sources; the later map is the one used.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
