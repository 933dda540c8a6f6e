# Unpacks one package into WORK and runs its programs from there, after
# checking it against SHA256SUMS and with the tools of its kind.
#   KIND       deb, rpm, tgz or zip
#   PACKAGES   the folder cpack wrote the packages to
#   VERSION    the version the package must have
#   MAINTAINER the maintainer the .deb and the .rpm must name
#   EXE_SUFFIX .exe for Windows programs
#   LINE_END   LF, or CRLF for a Windows console
#   EMULATOR   what runs the programs (Wine), with | between its words
#   OBJDUMP    objdump for the programs' target, to list the DLLs they import
#   RPMLINT_CONFIG  rpmlint's settings for the .rpm
#   SOURCE_DIR the project's sources, for the time the packages record
#   WITH_TABLE ON where the package carries the full table (Linux x86-64)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "package.${KIND}: ${message}")
endfunction()

# Runs a program from the package in the folder given; OUT names the file
# that takes its standard output.
function(run_unpacked program folder input_file out)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
  execute_process(
    COMMAND ${emulator} ${program}
    WORKING_DIRECTORY ${folder}
    INPUT_FILE ${input_file}
    OUTPUT_FILE ${out}
    ERROR_VARIABLE err
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("${program} ended with status ${status}, standard error: ${err}")
  endif()
endfunction()

set(extension ${KIND})
if(KIND STREQUAL "tgz")
  set(extension tar.gz)
endif()
file(GLOB archives ${PACKAGES}/*.${extension})
list(LENGTH archives count)
if(NOT count EQUAL 1)
  fail("expected one .${extension} in ${PACKAGES}, found: ${archives}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked ${WORK}/run)

# SHA256SUMS lists the package, and the package matches it.
get_filename_component(archive_name ${archives} NAME)
file(STRINGS ${PACKAGES}/SHA256SUMS sums_lines)
list(FILTER sums_lines INCLUDE REGEX "^[0-9a-f]+  ${archive_name}$")
if(NOT sums_lines)
  fail("SHA256SUMS does not list ${archive_name}")
endif()
execute_process(COMMAND sha256sum -c --strict SHA256SUMS WORKING_DIRECTORY ${PACKAGES}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("sha256sum -c SHA256SUMS: ${out}${err}")
endif()

# Runs a linter on the package; its findings are shown, and a status other
# than 0 fails the check.
function(lint)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  message(STATUS "${ARGV0}:\n${out}${err}")
  if(NOT status EQUAL 0)
    fail("${ARGV0} found faults:\n${out}${err}")
  endif()
endfunction()

# The programs and, in each package's own form, the README, the license, the
# changelog and (not for Windows) the manual pages.
set(linux_files bin/make_prime_table bin/prime_factors
                share/man/man1/make_prime_table.1.gz share/man/man1/prime_factors.1.gz)
set(plain_docs share/doc/prime-factors/CHANGELOG.md share/doc/prime-factors/LICENSE
               share/doc/prime-factors/README.md)
# The table in the program's data folder; the .deb and the .rpm also have the
# menu entry, its icon and the AppStream entry.
set(table share/prime-factors/numeriPrimi.txt)
if(WITH_TABLE)
  list(APPEND linux_files ${table})
endif()
set(app_id org.example.prime_factors)
set(desktop_entry share/applications/${app_id}.desktop)
set(metainfo share/metainfo/${app_id}.metainfo.xml)
set(system_files ${desktop_entry} ${metainfo}
                 share/icons/hicolor/scalable/apps/${app_id}.svg)

# What the package holds, and where.
if(KIND STREQUAL "deb")
  execute_process(COMMAND dpkg-deb -x ${archives} ${WORK}/unpacked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("dpkg-deb -x failed")
  endif()
  set(root ${WORK}/unpacked/usr)
  set(expected_files ${linux_files} ${system_files} share/doc/prime-factors/README.md
                     share/doc/prime-factors/changelog.gz share/doc/prime-factors/copyright)
  foreach(field Package Version Maintainer Description Depends)
    execute_process(COMMAND dpkg-deb -f ${archives} ${field}
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(value STREQUAL "")
      fail("the control file has no ${field}")
    endif()
    set(control_${field} "${value}")
  endforeach()
  if(NOT control_Package STREQUAL "prime-factors" OR NOT control_Version STREQUAL VERSION)
    fail("package ${control_Package} version ${control_Version}, expected ${VERSION}")
  endif()
  if(NOT control_Maintainer STREQUAL MAINTAINER)
    fail("maintainer ${control_Maintainer}, expected ${MAINTAINER}")
  endif()
  # Both programs need the C++ library and the C library; dpkg-shlibdeps
  # names them with the versions the binaries ask for.
  if(NOT control_Depends MATCHES "libc6 \\(>= " OR
     NOT control_Depends MATCHES "libstdc\\+\\+6 \\(>= ")
    fail("dependencies not computed from the binaries: ${control_Depends}")
  endif()
  if(NOT control_Description MATCHES "\n")
    fail("no long description: ${control_Description}")
  endif()
  # The changelog in Debian's format, its newest entry this version; the
  # copyright file in Debian's machine-readable format.
  execute_process(COMMAND dpkg-parsechangelog
                          -l ${root}/share/doc/prime-factors/changelog.gz -S Version
                  OUTPUT_VARIABLE changelog_version ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT changelog_version STREQUAL VERSION)
    fail("changelog.gz is at version ${changelog_version}, expected ${VERSION}: ${err}")
  endif()
  file(READ ${root}/share/doc/prime-factors/copyright copyright)
  if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     OR NOT copyright MATCHES "\nFiles: \\*\nCopyright: [0-9]+ [^\n]+\nLicense: Expat\n"
     OR NOT copyright MATCHES "\nLicense: Expat\n Permission is hereby granted")
    fail("copyright is not in Debian's machine-readable format:\n${copyright}")
  endif()
  lint(lintian --fail-on error,warning --display-info ${archives})
  # The platform's full hardening (devscripts' hardening-check), but for two
  # lines. Control flow integrity needs the indirect-branch mark too, which
  # no program linked with Debian 12's C start files can truly carry (they
  # have no landing pads; docs/packaging.md). prime_factors makes no C library
  # call that the library can check: its one candidate, fread, fills a buffer
  # it is handed through a virtual call, whose size the compiler cannot see.
  # So its Fortify line is not asked for either.
  lint(hardening-check --nocfprotection ${root}/bin/make_prime_table)
  lint(hardening-check --nocfprotection --nofortify ${root}/bin/prime_factors)
  # What the programs do carry of it: landing pads and shadow-stack
  # compatibility in every object, and the shadow-stack mark.
  foreach(program make_prime_table prime_factors)
    execute_process(COMMAND readelf -n ${root}/bin/${program}
                    OUTPUT_VARIABLE notes RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT notes MATCHES "x86 feature: SHSTK")
      fail("${program} is not marked for shadow stacks:\n${notes}")
    endif()
  endforeach()
elseif(KIND STREQUAL "rpm")
  execute_process(COMMAND rpm2cpio ${archives}
                  COMMAND cpio -idm --quiet
                  WORKING_DIRECTORY ${WORK}/unpacked RESULTS_VARIABLE statuses
                  ERROR_VARIABLE err)
  if(NOT statuses STREQUAL "0;0")
    fail("rpm2cpio | cpio -idm failed: ${err}")
  endif()
  set(root ${WORK}/unpacked/usr)
  set(expected_files ${linux_files} ${system_files} ${plain_docs})
  # The same files as the .deb, but the license and the changelog, which the
  # .deb has in Debian's forms.
  file(GLOB debs ${PACKAGES}/*.deb)
  execute_process(COMMAND dpkg-deb --fsys-tarfile ${debs}
                  COMMAND tar -t
                  OUTPUT_VARIABLE deb_files RESULTS_VARIABLE statuses)
  if(NOT statuses STREQUAL "0;0")
    fail("cannot list the files of ${debs}")
  endif()
  string(REGEX MATCHALL "[^\n]*[^/\n]\n" deb_files "${deb_files}")
  list(TRANSFORM deb_files REPLACE "^\\./usr/(.*)\n$" "\\1")
  list(TRANSFORM deb_files REPLACE "/changelog\\.gz$" "/CHANGELOG.md")
  list(TRANSFORM deb_files REPLACE "/copyright$" "/LICENSE")
  execute_process(COMMAND rpm -qp --qf "[%{FILEMODES:perms} %{FILENAMES}\n]" ${archives}
                  OUTPUT_VARIABLE rpm_files)
  string(REGEX MATCHALL "(^|\n)-[^ ]* /usr/[^\n]+" rpm_files "${rpm_files}")
  list(TRANSFORM rpm_files REPLACE "^\n?-[^ ]* /usr/" "")
  list(SORT deb_files)
  list(SORT rpm_files)
  if(NOT deb_files STREQUAL rpm_files)
    fail("the .rpm holds ${rpm_files}, the .deb ${deb_files}")
  endif()
  execute_process(COMMAND rpm -qp --qf "%{NAME}|%{VERSION}|%{LICENSE}|%{PACKAGER}" ${archives}
                  OUTPUT_VARIABLE header RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT header STREQUAL "prime-factors|${VERSION}|MIT|${MAINTAINER}")
    fail("name, version, license, packager: ${header}")
  endif()
  # Dependencies from the binaries, by rpmbuild, and a changelog.
  execute_process(COMMAND rpm -qp --requires ${archives} OUTPUT_VARIABLE requires)
  if(NOT requires MATCHES "libstdc\\+\\+\\.so\\.6" OR NOT requires MATCHES "libc\\.so\\.6")
    fail("dependencies not computed from the binaries: ${requires}")
  endif()
  execute_process(COMMAND rpm -qp --changelog ${archives} OUTPUT_VARIABLE changelog)
  if(NOT changelog MATCHES "^\\* [A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] [0-9]+ [^\n]+ - ${VERSION}-")
    fail("the changelog does not start with ${VERSION}: ${changelog}")
  endif()
  lint(rpmlint -c ${RPMLINT_CONFIG} ${archives})
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archives}
                  WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("cannot unpack ${archives}")
  endif()
  file(GLOB root LIST_DIRECTORIES true ${WORK}/unpacked/*)
  if(KIND STREQUAL "zip")
    set(expected_files CHANGELOG.md LICENSE README.md
                       bin/make_prime_table.exe bin/prime_factors.exe)
  else()
    set(expected_files ${linux_files} ${plain_docs})
  endif()
endif()
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
list(SORT expected_files)
if(NOT files STREQUAL expected_files)
  fail("holds ${files}, expected ${expected_files}")
endif()

# The menu entry starts the packaged program in a terminal, in the folder of
# the packaged table; both entries pass their validators without a remark.
if(KIND MATCHES "^(deb|rpm)$")
  execute_process(COMMAND desktop-file-validate ${root}/${desktop_entry}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  message(STATUS "desktop-file-validate:\n${out}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    fail("desktop-file-validate ${desktop_entry}:\n${out}")
  endif()
  execute_process(COMMAND appstreamcli validate --no-net --pedantic ${root}/${metainfo}
                  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  message(STATUS "appstreamcli validate:\n${out}")
  if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EWIP]: ")
    fail("appstreamcli validate ${metainfo}:\n${out}")
  endif()
  file(READ ${root}/${desktop_entry} entry)
  foreach(line "Exec=prime_factors" "Path=/usr/share/prime-factors" "Terminal=true"
               "Icon=${app_id}")
    if(NOT entry MATCHES "\n${line}\n")
      fail("the menu entry has no line ${line}:\n${entry}")
    endif()
  endforeach()
  # The manual page tells a terminal user the folder the table is in.
  execute_process(COMMAND gzip -dc ${root}/share/man/man1/prime_factors.1.gz
                  OUTPUT_VARIABLE page)
  if(NOT page MATCHES "cd /usr/share/prime\\\\-factors && prime_factors")
    fail("prime_factors(1) does not say how to start the program beside the table")
  endif()
  file(READ ${root}/${metainfo} component)
  if(NOT component MATCHES "<release version=\"${VERSION}\" date=\"[0-9-]+\"/>")
    fail("the AppStream entry has no release ${VERSION}:\n${component}")
  endif()
endif()

# A Windows program must run alone: it may import only DLLs that come with
# Windows, none of the compiler's own.
if(KIND STREQUAL "zip")
  foreach(program make_prime_table prime_factors)
    execute_process(COMMAND ${OBJDUMP} -p ${root}/bin/${program}.exe
                    OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
    if(NOT status EQUAL 0 OR imports STREQUAL "")
      fail("cannot read the imports of ${program}.exe")
    endif()
    foreach(import IN LISTS imports)
      string(TOLOWER "${import}" import)
      if(NOT import MATCHES "^dll name: (kernel32|msvcrt|advapi32|user32|ntdll)\\.dll$")
        fail("${program}.exe needs a DLL that Windows does not have: ${import}")
      endif()
    endforeach()
  endforeach()

  # Each program keeps address space randomisation with 64-bit addresses and
  # no execution of data, and records no time of its build: the linker writes
  # none, and strip, which writes one, takes SOURCE_DATE_EPOCH, the time of the
  # commit (source_date_epoch.cmake).
  include(${SOURCE_DIR}/cmake/source_date_epoch.cmake)
  source_date_epoch(epoch ${SOURCE_DIR})
  # A little-endian number of the file, as a decimal.
  function(file_number out file offset size)
    file(READ ${file} hex OFFSET ${offset} LIMIT ${size} HEX)
    string(REGEX REPLACE "(..)" "\\1;" bytes "${hex}")
    list(REVERSE bytes)
    string(JOIN "" hex ${bytes})
    math(EXPR value "0x${hex}")
    set(${out} ${value} PARENT_SCOPE)
  endfunction()
  foreach(program make_prime_table prime_factors)
    set(exe ${root}/bin/${program}.exe)
    file_number(pe_header ${exe} 60 4)
    math(EXPR stamp_at "${pe_header} + 8")
    file_number(stamp ${exe} ${stamp_at} 4)
    if(NOT stamp EQUAL 0 AND NOT stamp EQUAL epoch)
      fail("${program}.exe records the time ${stamp}, neither 0 nor the commit's (${epoch})")
    endif()
    execute_process(COMMAND ${OBJDUMP} -p ${root}/bin/${program}.exe OUTPUT_VARIABLE headers)
    foreach(flag HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
      if(NOT headers MATCHES "\n[ \t]+${flag}\r?\n")
        fail("${program}.exe is built without ${flag}")
      endif()
    endforeach()
  endforeach()

  # Each program carries the version resource that Explorer's Properties page
  # shows.
  include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)
  foreach(program make_prime_table prime_factors)
    check_version_resource(${root}/bin/${program}.exe ${program}.exe ${WORK})
  endforeach()
endif()

# The programs from the package: the full table, then the worst case, from
# the packaged table where there is one, which must be the one written here.
file(WRITE ${WORK}/no_input "")
run_unpacked(${root}/bin/make_prime_table${EXE_SUFFIX} ${WORK}/run ${WORK}/no_input
             ${WORK}/table_out)
file(READ ${WORK}/run/numeriPrimi.txt head LIMIT 64)
if(NOT head MATCHES "^Numeri primi per scomporre ogni N fino a 1000000000000000\n2\t3\t5\t")
  fail("unexpected table: ${head}")
endif()
file(SIZE ${WORK}/run/numeriPrimi.txt table_size)
if(table_size LESS 16000000)
  fail("the table has only ${table_size} bytes")
endif()

set(table_folder ${WORK}/run)
if(WITH_TABLE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${root}/${table} ${WORK}/run/numeriPrimi.txt
                  RESULT_VARIABLE differ)
  if(differ)
    fail("the packaged table differs from the one its make_prime_table writes")
  endif()
  get_filename_component(table_folder ${root}/${table} DIRECTORY)
endif()

file(WRITE ${WORK}/in "999999999999989\n\n")
run_unpacked(${root}/bin/prime_factors${EXE_SUFFIX} ${table_folder} ${WORK}/in ${WORK}/out)
if(LINE_END STREQUAL "CRLF")
  set(nl "\r\n")
else()
  set(nl "\n")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/worst_case.cmake)
expect_worst_case_answer(${WORK}/out "${nl}" prime_factors)
file(REMOVE_RECURSE ${WORK})
