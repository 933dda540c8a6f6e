# Installs the .deb into a fresh Debian 12 root with apt-get, as a user would,
# and takes it out again:
#   1. `apt-get install ./prime-factors_*.deb` installs it and nothing but
#      what it declares it depends on; its programs find every library;
#   2. the menu entry's command, in the entry's folder, answers a typed N,
#      byte for byte, with the installed table;
#   3. `apt-get remove`, and after a second install `apt-get purge`, leave the
#      root as it was before: the same files, folders and modes (apt's own
#      caches and logs aside) and dpkg's same status file.
# Every command and what it wrote go to TRANSCRIPT.
#   ROOT_TAR    the root, as package.debian_root made it
#   PACKAGES    the folder of the packages
#   WORK        a scratch folder; the root is unpacked into WORK/root
#   TRANSCRIPT  the file that takes the transcript
#   VERSION     the package's version

cmake_minimum_required(VERSION 3.25)
function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.install: ${message}\n(transcript: ${TRANSCRIPT})")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/worst_case.cmake)

set(root ${WORK}/root)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${root})
file(WRITE ${TRANSCRIPT} "")
execute_process(COMMAND tar --numeric-owner -xpf ${ROOT_TAR} -C ${root}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cannot unpack ${ROOT_TAR}: ${err}")
endif()
file(GLOB debs ${PACKAGES}/prime-factors_*.deb)
file(COPY ${debs} DESTINATION ${root}/tmp)

# Runs a command in the root, as root, with a clean environment and no
# terminal; its output goes into the variable out and, unless QUIET, with
# the command to the transcript. INPUT names a file for its standard input;
# a status other than 0 fails.
function(in_root)
  cmake_parse_arguments(PARSE_ARGV 0 arg "QUIET" "INPUT" "")
  if(NOT arg_INPUT)
    set(arg_INPUT /dev/null)
  endif()
  list(JOIN arg_UNPARSED_ARGUMENTS " " shown)
  set(transcript ${TRANSCRIPT})
  if(arg_QUIET)
    set(transcript /dev/null)
  endif()
  file(APPEND ${transcript} "# ${shown}\n")
  execute_process(
    COMMAND env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive
                LC_ALL=C HOME=/root /usr/sbin/chroot ${root} ${arg_UNPARSED_ARGUMENTS}
    INPUT_FILE ${arg_INPUT}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  file(APPEND ${transcript} "${output}")
  if(NOT output MATCHES "(^|\n)$")
    file(APPEND ${transcript} "\n")
  endif()
  file(APPEND ${transcript} "# status ${status}\n\n")
  if(NOT status EQUAL 0)
    fail("${shown} ended with status ${status}:\n${output}")
  endif()
  set(out "${output}" PARENT_SCOPE)
endfunction()

# apt's command, as a user types it, in the folder of the .deb; dpkg writes to
# no terminal (there is none).
set(apt "apt-get -y -o Dpkg::Use-Pty=0")
function(apt_get)
  list(JOIN ARGN " " words)
  in_root(sh -c "cd /tmp && ${apt} ${words}")
  set(out "${out}" PARENT_SCOPE)
endfunction()

# What the root holds: every path with its type and mode, but apt's lists,
# caches and logs, which any apt-get run changes; and dpkg's status file.
function(snapshot out)
  execute_process(
    COMMAND find . -xdev ( -path ./var/cache/apt -o -path ./var/lib/apt -o -path ./var/log )
                 -prune -o -printf "%p %y %m %U:%G\\n"
    COMMAND env LC_ALL=C sort
    WORKING_DIRECTORY ${root}
    OUTPUT_VARIABLE listing RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    fail("cannot list the root")
  endif()
  file(READ ${root}/var/lib/dpkg/status status)
  set(${out} "${listing}\n${status}" PARENT_SCOPE)
endfunction()

function(installed_packages result)
  in_root(QUIET dpkg-query -W -f=\${Package}\\n)
  string(REPLACE "\n" ";" packages "${out}")
  list(FILTER packages EXCLUDE REGEX "^$")
  set(${result} ${packages} PARENT_SCOPE)
endfunction()

# The names in a Depends field: alternatives and versions dropped.
function(depends_names out field)
  string(REGEX REPLACE "\\([^)]*\\)" "" field "${field}")
  string(REGEX REPLACE "[,|]" ";" names "${field}")
  list(TRANSFORM names STRIP)
  list(TRANSFORM names REPLACE ":any$" "")
  list(FILTER names EXCLUDE REGEX "^$")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

snapshot(before)
installed_packages(packages_before)

# --- 1. The install ------------------------------------------------------------
apt_get(install ./prime-factors_*.deb)
installed_packages(packages_after)
set(added ${packages_after})
list(REMOVE_ITEM added ${packages_before})
if(NOT "prime-factors" IN_LIST added)
  fail("apt-get did not install prime-factors")
endif()
# Each package added besides ours is one that ours, or another one added,
# depends on.
set(wanted "")
foreach(package IN LISTS added)
  in_root(QUIET dpkg-query -W -f=\${Depends},\${Pre-Depends} ${package})
  depends_names(names "${out}")
  list(APPEND wanted ${names})
endforeach()
foreach(package IN LISTS added)
  if(NOT package STREQUAL "prime-factors" AND NOT package IN_LIST wanted)
    fail("apt-get also installed ${package}, which nothing installed depends on")
  endif()
endforeach()
list(JOIN added ", " added_text)
message(STATUS "installed: ${added_text}")
in_root(dpkg-query -W -f=\${Depends} prime-factors)
depends_names(declared "${out}")
foreach(package IN LISTS declared)
  in_root(QUIET dpkg-query -W -f=\${Status} ${package})
  if(NOT out STREQUAL "install ok installed")
    fail("${package}, a dependency, is ${out}")
  endif()
endforeach()
foreach(program prime_factors make_prime_table)
  in_root(ldd /usr/bin/${program})
  if(out MATCHES "not found")
    fail("${program} misses a library in the root:\n${out}")
  endif()
endforeach()

# --- 2. The menu entry's command ---------------------------------------------------
set(entry_file ${root}/usr/share/applications/org.example.prime_factors.desktop)
if(NOT EXISTS ${entry_file})
  fail("no menu entry installed")
endif()
file(STRINGS ${entry_file} entry)
foreach(key Exec Path Terminal)
  set(${key} "")
  foreach(line IN LISTS entry)
    if(line MATCHES "^${key}=(.*)$")
      set(${key} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
# A command with no field code and no quoting: its words are split as a
# shell splits them.
if(NOT Terminal STREQUAL "true" OR Exec STREQUAL "" OR Exec MATCHES "[%\"'\\\\]"
   OR Path STREQUAL "")
  fail("the menu entry's Exec, Path or Terminal: ${entry}")
endif()
set(command sh -c "cd \"$0\" && exec $1" "${Path}" "${Exec}")
file(APPEND ${TRANSCRIPT}
     "# the menu entry's command: Exec=${Exec} in Path=${Path} (Terminal=${Terminal}),\n"
     "# with N typed, then Enter at the closing request\n")

file(WRITE ${WORK}/typed_360 "360\n\n")
in_root(${command} INPUT ${WORK}/typed_360)
string(CONCAT expected
       "Questo programma scompone un numero N nei suoi fattori primi. \n\n"
       "Inserisci il valore di N: I fattori primi di 360 sono: 2  2  2  3  3  5  \n\n"
       "Inserire un carattere e premere invio per terminare... ")
if(NOT out STREQUAL expected)
  fail("the menu entry's command answered 360 with:\n${out}")
endif()
file(WRITE ${WORK}/typed_worst "999999999999989\n\n")
in_root(${command} INPUT ${WORK}/typed_worst)
file(WRITE ${WORK}/worst_out "${out}")
expect_worst_case_answer(${WORK}/worst_out "\n" "the menu entry's command")

# --- 3. Remove, and purge --------------------------------------------------------
# Nothing of the package is left: the root as it was, and dpkg knows no
# prime-factors, not even its configuration.
function(expect_gone how)
  snapshot(now)
  if(NOT now STREQUAL before)
    file(WRITE ${WORK}/before "${before}")
    file(WRITE ${WORK}/after_${how} "${now}")
    execute_process(COMMAND diff ${WORK}/before ${WORK}/after_${how} OUTPUT_VARIABLE diff)
    fail("apt-get ${how} left the root changed:\n${diff}")
  endif()
  file(GLOB left ${root}/var/lib/dpkg/info/prime-factors.*)
  if(left)
    fail("apt-get ${how} left ${left}")
  endif()
  file(APPEND ${TRANSCRIPT} "# the root is as it was before the install\n\n")
endfunction()

apt_get(remove prime-factors)
expect_gone(remove)
apt_get(install ./prime-factors_*.deb)
apt_get(purge prime-factors)
expect_gone(purge)

file(REMOVE_RECURSE ${WORK})
