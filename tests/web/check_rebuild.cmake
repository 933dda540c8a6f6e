# The page's .zip is made again from a copy of the same sources, in another
# folder, with other file times, another umask and another time zone, and
# must come out bit for bit the same, as must its line in SHA256SUMS.
#   SOURCE_DIR, ZIP (the first build's), WORK (a scratch folder),
#   TOOLCHAIN, CXX_FLAGS, BUILD_TYPE (the first build's configuration)
set(CHECK_NAME web.rebuild)
include(${SOURCE_DIR}/cmake/rebuild_check.cmake)

file(REMOVE_RECURSE ${WORK})
set(copy ${WORK}/sources-elsewhere)
copy_sources(${SOURCE_DIR} ${copy} epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
set(ENV{TZ} "America/St_Johns")
set(build ${WORK}/build-elsewhere)
run(sh -c "umask 077 && \"$0\" -S \"$1\" -B \"$2\" -G Ninja \"-DCMAKE_TOOLCHAIN_FILE=$3\" \"-DCMAKE_CXX_FLAGS=$4\" \"-DCMAKE_BUILD_TYPE=$5\" -DPRIME_FACTORS_WERROR=ON -DPRIME_FACTORS_TESTS=OFF -DPRIME_FACTORS_TABLE=OFF -DPRIME_FACTORS_BENCH=OFF"
    ${CMAKE_COMMAND} ${copy} ${build} ${TOOLCHAIN} "${CXX_FLAGS}" ${BUILD_TYPE})
run(sh -c "umask 077 && \"$0\" --build \"$1\" --parallel 2 --target web" ${CMAKE_COMMAND} ${build})

get_filename_component(name ${ZIP} NAME)
get_filename_component(packages ${ZIP} DIRECTORY)
file(SHA256 ${ZIP} first)
file(SHA256 ${build}/packages/${name} second)
if(NOT first STREQUAL second)
  fail("${name} differs between the two builds (${first} and ${second}); "
       "the second is ${build}/packages/${name}")
endif()
file(STRINGS ${packages}/SHA256SUMS first_line REGEX "  ${name}$")
file(STRINGS ${build}/packages/SHA256SUMS second_line REGEX "  ${name}$")
if(NOT first_line OR NOT first_line STREQUAL second_line)
  fail("SHA256SUMS lines differ: '${first_line}' and '${second_line}'")
endif()
message(STATUS "web.rebuild: ${name} the same, ${first}")
file(REMOVE_RECURSE ${WORK})
