# The packages are rebuilt from the same sources in another folder, at another
# time, with other file times, another umask and another time zone, and must
# come out bit for bit the same: every line of the two SHA256SUMS files alike.
# Where a package differs, diffoscope (when installed) says how.
#   SOURCE_DIR  the sources of the first build
#   PACKAGES    the first build's packages, with their SHA256SUMS
#   PRESET      the configure preset that made them
#   MAINTAINER  the maintainer they name
#   WORK        a scratch folder for the second build

set(CHECK_NAME package.reproducible)
include(${SOURCE_DIR}/cmake/rebuild_check.cmake)

file(REMOVE_RECURSE ${WORK})
set(copy ${WORK}/sources-elsewhere)
copy_sources(${SOURCE_DIR} ${copy} epoch)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

# The second build: the programs and the packages alone, by another umask and
# in another time zone.
set(build ${WORK}/build-elsewhere)
set(ENV{TZ} "America/St_Johns")
run(sh -c "umask 077 && cd \"$0\" && \"$1\" --preset $2 -B \"$3\" -DPRIME_FACTORS_TESTS=OFF -DPRIME_FACTORS_PACKAGE_TESTS=OFF -DPRIME_FACTORS_TABLE=OFF -DPRIME_FACTORS_BENCH=OFF \"-DPRIME_FACTORS_MAINTAINER=$4\""
    ${copy} ${CMAKE_COMMAND} ${PRESET} ${build} ${MAINTAINER})
run(sh -c "umask 077 && \"$0\" --build \"$1\" --parallel 2 && cd \"$1\" && \"$2\" --config CPackConfig.cmake"
    ${CMAKE_COMMAND} ${build} ${CMAKE_CPACK_COMMAND})

file(READ ${PACKAGES}/SHA256SUMS first)
file(READ ${build}/packages/SHA256SUMS second)
message(STATUS "SHA256SUMS of the first build:\n${first}")
if(first STREQUAL second)
  file(REMOVE_RECURSE ${WORK})
  return()
endif()
set(report "")
find_program(DIFFOSCOPE diffoscope)
string(REGEX MATCHALL "  [^\n]+" names "${first}")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  file(SHA256 ${PACKAGES}/${name} a)
  file(SHA256 ${build}/packages/${name} b)
  if(a STREQUAL b)
    continue()
  endif()
  if(DIFFOSCOPE)
    execute_process(COMMAND ${DIFFOSCOPE} --max-report-size 20000
                            ${PACKAGES}/${name} ${build}/packages/${name}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(APPEND report "\n${out}")
  else()
    string(APPEND report "\n${name} differs (install diffoscope to see how)")
  endif()
endforeach()
fail("a second build gave other packages:\n${second}${report}")
