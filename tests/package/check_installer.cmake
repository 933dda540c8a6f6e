# The Windows installer as an administrator deploys it, under Wine: a silent
# install into a fresh Wine prefix, then what it put in place (the files, the
# table it wrote, the Start-menu shortcut's target and working folder), the
# program started as the shortcut starts it answering the worst case, and a
# silent uninstall that leaves nothing behind: no file, no shortcut, no
# registry key.
#   PACKAGES   the folder cpack wrote the packages to
#   WORK       a scratch folder (the Wine prefix goes there)
#   VERSION    the version the installer must have
#   WINE_RUN   cmake/wine_run
#   WINESERVER Wine's server, to wait for every Wine process to end

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.nsis: ${message}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/shell_link.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/worst_case.cmake)

set(installer ${PACKAGES}/prime-factors-${VERSION}-win64.exe)
if(NOT EXISTS ${installer})
  fail("no installer ${installer}")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)

# SHA256SUMS covers the installer.
file(STRINGS ${PACKAGES}/SHA256SUMS sums_lines REGEX "  prime-factors-${VERSION}-win64\\.exe$")
file(SHA256 ${installer} sum)
if(NOT sums_lines STREQUAL "${sum}  prime-factors-${VERSION}-win64.exe")
  fail("SHA256SUMS does not list the installer's checksum ${sum}: ${sums_lines}")
endif()
check_version_resource(${installer} prime-factors-${VERSION}-win64.exe ${WORK})

# Wine's own menu builder would copy each shortcut into the desktop's menus
# under HOME; it is kept out, and HOME points into the scratch folder anyway.
set(prefix ${WORK}/wine)
set(ENV{WINEPREFIX} ${prefix})
set(ENV{WINEDLLOVERRIDES} "winemenubuilder.exe=d")
set(ENV{HOME} ${WORK}/home)

# Runs a Windows program in the prefix and waits until every process it
# started (an uninstaller runs a copy of itself) has ended.
function(wine working_folder)
  execute_process(COMMAND ${WINE_RUN} ${prefix} ${ARGN}
                  WORKING_DIRECTORY ${working_folder}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  execute_process(COMMAND ${WINESERVER} -w)
  if(NOT status EQUAL 0)
    fail("${ARGN} ended with status ${status}: ${out}${err}")
  endif()
endfunction()

# --- A silent install --------------------------------------------------------
wine(${WORK} ${installer} /S "/D=C:\\prime_factors")
set(folder ${prefix}/drive_c/prime_factors)
file(GLOB_RECURSE installed RELATIVE ${folder} ${folder}/*)
list(SORT installed)
set(expected CHANGELOG.md LICENSE README.md Uninstall.exe
             bin/make_prime_table.exe bin/prime_factors.exe numeriPrimi.txt)
if(NOT installed STREQUAL expected)
  fail("installed ${installed}, expected ${expected}")
endif()
file(READ ${folder}/numeriPrimi.txt head LIMIT 64)
file(SIZE ${folder}/numeriPrimi.txt table_size)
if(NOT head MATCHES "^Numeri primi per scomporre ogni N fino a 1000000000000000\r?\n2\t3\t5\t"
   OR table_size LESS 16000000)
  fail("the table the installer wrote is not the full one (${table_size} bytes): ${head}")
endif()

# --- The Start-menu shortcut -------------------------------------------------
set(programs "${prefix}/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs")
file(GLOB_RECURSE shortcuts "${programs}/*prime_factors.lnk")
list(LENGTH shortcuts count)
if(NOT count EQUAL 1)
  fail("expected one prime_factors.lnk in the Start menu, found: ${shortcuts}")
endif()
read_shell_link("${shortcuts}" target working_folder)
if(NOT target STREQUAL "C:\\prime_factors\\bin\\prime_factors.exe"
   OR NOT working_folder STREQUAL "C:\\prime_factors")
  fail("the shortcut starts \"${target}\" in \"${working_folder}\"")
endif()

# The program as the shortcut starts it: the worst case, with the full text.
string(REGEX REPLACE "^C:\\\\" "${prefix}/drive_c/" unix_folder "${working_folder}")
string(REPLACE "\\" "/" unix_folder "${unix_folder}")
file(WRITE ${WORK}/in "999999999999989\n\n")
execute_process(COMMAND ${WINE_RUN} ${prefix} ${target}
                WORKING_DIRECTORY ${unix_folder}
                INPUT_FILE ${WORK}/in OUTPUT_FILE ${WORK}/out
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("prime_factors.exe ended with status ${status}, standard error: ${err}")
endif()
expect_worst_case_answer(${WORK}/out "\r\n" "prime_factors.exe from the shortcut")

# The uninstaller's entry, which the uninstall must take away again.
execute_process(COMMAND ${WINESERVER} -w)
file(READ ${prefix}/system.reg registry)
if(NOT registry MATCHES "\\\\Uninstall\\\\\\\\prime_factors\\]")
  fail("no uninstall entry in the registry")
endif()

# --- A silent uninstall ------------------------------------------------------
wine(${WORK} "C:\\prime_factors\\Uninstall.exe" /S)
if(EXISTS ${folder})
  file(GLOB_RECURSE left RELATIVE ${folder} ${folder}/*)
  fail("the uninstaller left the install folder behind, with: ${left}")
endif()
file(GLOB left_folders LIST_DIRECTORIES true "${programs}/prime_factors*")
file(GLOB_RECURSE left_links "${programs}/*.lnk")
list(FILTER left_links INCLUDE REGEX "prime_factors")
set(left_shortcuts ${left_folders} ${left_links})
if(left_shortcuts)
  fail("the uninstaller left in the Start menu: ${left_shortcuts}")
endif()
foreach(hive system.reg user.reg)
  file(STRINGS ${prefix}/${hive} keys REGEX "prime_factors")
  if(keys)
    fail("the uninstaller left in the registry (${hive}): ${keys}")
  endif()
endforeach()
file(GLOB home_files LIST_DIRECTORIES true ${WORK}/home/*)
if(home_files)
  fail("Wine wrote into HOME: ${home_files}")
endif()
file(REMOVE_RECURSE ${WORK})
