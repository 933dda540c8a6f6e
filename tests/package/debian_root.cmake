# Makes a fresh, minimal Debian 12 root with mmdebstrap, as a tarball that
# package.install unpacks: essential packages and apt (the "apt" variant),
# from Debian's archive alone. Made once per test run; the bootstrap's time is
# shown.
#   OUT     the tarball to write
#   WORK    a scratch folder for mmdebstrap, inside the build folder
#   MIRROR  Debian's archive; when empty, the one the machine's apt sources
#           name, else deb.debian.org

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.debian_root: ${message}")
endfunction()

# The machine's own Debian mirror: the first archive its apt sources name,
# deb822 or one-line, that is neither the security archive nor another's.
if(MIRROR STREQUAL "")
  set(MIRROR http://deb.debian.org/debian)
  file(GLOB sources /etc/apt/sources.list.d/*.sources /etc/apt/sources.list
                    /etc/apt/sources.list.d/*.list)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^(URIs:|deb) ")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(URIs:|deb( \\[.*\\])?) +(https?://[^ ]+/debian)/? *( bookworm( |$)|$)")
        set(MIRROR ${CMAKE_MATCH_3})
        break()
      endif()
    endforeach()
    if(NOT MIRROR STREQUAL "http://deb.debian.org/debian")
      break()
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE ${WORK} ${OUT})
file(MAKE_DIRECTORY ${WORK})
set(ENV{TMPDIR} ${WORK})
message(STATUS "mmdebstrap --variant=apt bookworm from ${MIRROR}")
string(TIMESTAMP started "%s" UTC)
execute_process(
  COMMAND mmdebstrap --mode=root --variant=apt --format=tar bookworm ${OUT} ${MIRROR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
string(TIMESTAMP ended "%s" UTC)
math(EXPR seconds "${ended} - ${started}")
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  fail("mmdebstrap failed with status ${status}:\n${out}")
endif()
file(SIZE ${OUT} size)
math(EXPR megabytes "${size} / 1000000")
message(STATUS "a Debian 12 root of ${megabytes} MB made in ${seconds} s")
