# Packages of the two programs, made by cpack after a release build:
# a .deb, an .rpm and a .tar.gz on Linux (`cmake --workflow --preset package`),
# a .zip for Windows (`cmake --workflow --preset windows`), a .tar.gz for arm64
# and s390x Linux (`linux-arm64`, `linux-s390x`). Each holds
# prime_factors and make_prime_table in bin/, the README, the license and the
# changelog; the Linux ones the manual pages too. A SHA256SUMS file beside the
# packages lets a user check a download.

# Whoever builds a package for others names themselves here; it becomes the
# Maintainer of the .deb, the Packager of the .rpm and signs their changelogs.
set(PRIME_FACTORS_MAINTAINER "prime_factors developers <prime-factors@example.org>"
    CACHE STRING "Maintainer of the packages: Name <address>")

set(package_docs share/doc/prime-factors)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION .)
  # The .zip to unpack anywhere, and an installer (NSIS) that also writes the
  # table and adds a Start-menu shortcut: installer.nsh.in.
  set(CPACK_GENERATOR ZIP NSIS)
  include(${PROJECT_SOURCE_DIR}/cmake/version_info.cmake)
  set(INSTALLER_NAME prime-factors-${PROJECT_VERSION}-win64.exe)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/installer.nsh.in
                 ${CMAKE_BINARY_DIR}/installer.nsh @ONLY)
  # NSIS quotes with backticks too: double quotes would not survive CPackConfig.cmake.
  set(CPACK_NSIS_DEFINES "!include `${CMAKE_BINARY_DIR}/installer.nsh`")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro PRIME_FACTORS_WRITE_TABLE")
  set(CPACK_NSIS_CREATE_ICONS_EXTRA "!insertmacro PRIME_FACTORS_CREATE_SHORTCUTS")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "!insertmacro PRIME_FACTORS_DELETE_SHORTCUTS")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro PRIME_FACTORS_DELETE_TABLE")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY prime_factors)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY prime_factors)
  set(CPACK_NSIS_PACKAGE_NAME "prime_factors ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "prime_factors ${PROJECT_VERSION}")
  # An earlier version is uninstalled first (silently too), table and all.
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
else()
  # The manual pages with this version, compressed; Debian's changelog and
  # copyright file, and the RPM changelog, made from CHANGELOG.md and LICENSE.
  set(man_pages "")
  foreach(program prime_factors make_prime_table)
    configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in
                   ${CMAKE_BINARY_DIR}/man/${program}.1 @ONLY)
    list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${program}.1)
  endforeach()
  set(docs ${CMAKE_BINARY_DIR}/package_docs)
  set(app_id org.example.prime_factors)
  set(metainfo ${PROJECT_SOURCE_DIR}/desktop/${app_id}.metainfo.xml.in)
  string(JOIN "|" man_page_args ${man_pages})
  add_custom_command(
    OUTPUT ${docs}/debian/changelog.gz ${docs}/debian/copyright ${docs}/rpm/changelog
           ${docs}/man/prime_factors.1.gz ${docs}/man/make_prime_table.1.gz
           ${docs}/appstream/${app_id}.metainfo.xml
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT=${docs}
            -DPACKAGE=prime-factors "-DMAINTAINER=${PRIME_FACTORS_MAINTAINER}"
            "-DMAN_PAGES=${man_page_args}" -DMETAINFO=${metainfo}
            -P ${PROJECT_SOURCE_DIR}/cmake/package_docs.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE ${man_pages}
            ${metainfo} ${PROJECT_SOURCE_DIR}/cmake/package_docs.cmake
    COMMENT "Changelogs, copyright file and manual pages for the packages"
    VERBATIM)
  add_custom_target(package_docs ALL
                    DEPENDS ${docs}/debian/changelog.gz ${docs}/rpm/changelog
                            ${docs}/appstream/${app_id}.metainfo.xml)

  install(FILES ${docs}/man/prime_factors.1.gz ${docs}/man/make_prime_table.1.gz
          DESTINATION share/man/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${package_docs})
  # The .deb has the license as Debian's copyright file and the changelog in
  # Debian's format, each where Debian looks for it; everything else, from
  # `cmake --install` to the .rpm, has LICENSE and CHANGELOG.md.
  # cpack says which through PRIME_FACTORS_DEBIAN_DOCS (cpack_generator.cmake).
  install(CODE "
    if(PRIME_FACTORS_DEBIAN_DOCS)
      set(docs ${docs}/debian/copyright ${docs}/debian/changelog.gz)
    else()
      set(docs ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
    endif()
    file(INSTALL \${docs} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${package_docs}\")")
  # A stripped program still has the compilers' notes in .comment; Debian's own
  # packages drop that section too.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program prime_factors make_prime_table)
        execute_process(
          COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
  if(NOT CMAKE_CROSSCOMPILING)
    # The full table, written by the make_prime_table just built, in the
    # program's data folder, share/prime-factors: a user runs prime_factors
    # there (or links the table into a folder of their own) and it answers
    # every N at the first try. It is made at build time, not by a script at
    # install time, so that the package manager owns it (docs/packaging.md).
    set(package_table ${CMAKE_BINARY_DIR}/package_data/numeriPrimi.txt)
    add_custom_command(
      OUTPUT ${package_table}
      COMMAND make_prime_table --output ${package_table}
      DEPENDS make_prime_table
      COMMENT "Writing the packages' prime table"
      VERBATIM)
    add_custom_target(package_table ALL DEPENDS ${package_table})
    install(FILES ${package_table} DESTINATION share/prime-factors)
    # The menu entry, its icon (the page's) and the software centres' entry,
    # for the .deb and the .rpm, which install into /usr: the entry starts the
    # program in a terminal in /usr/share/prime-factors, beside the table.
    # An archive unpacked anywhere has no fixed folder to name, so the
    # .tar.gz has none of them; cpack says which through
    # PRIME_FACTORS_SYSTEM_PACKAGE (cpack_generator.cmake).
    install(CODE "
      if(PRIME_FACTORS_SYSTEM_PACKAGE)
        set(share \"\${CMAKE_INSTALL_PREFIX}/share\")
        file(INSTALL ${PROJECT_SOURCE_DIR}/desktop/${app_id}.desktop
             DESTINATION \"\${share}/applications\")
        file(INSTALL ${docs}/appstream/${app_id}.metainfo.xml
             DESTINATION \"\${share}/metainfo\")
        file(INSTALL ${PROJECT_SOURCE_DIR}/web/favicon.svg
             DESTINATION \"\${share}/icons/hicolor/scalable/apps\"
             RENAME ${app_id}.svg)
      endif()")
  endif()
  set(CPACK_GENERATOR DEB RPM TGZ)
  if(CMAKE_CROSSCOMPILING)
    # Another machine's programs, linked statically: a .tar.gz named after
    # the machine, which runs on any Linux there.
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  endif()
endif()

# Debian allows no underscore in a package name.
set(CPACK_PACKAGE_NAME prime-factors)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the prime_factors developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Splits a number up to 10^15 into its prime factors, in Italian")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "prime_factors is a console program that asks for a whole number N from 1 to\n"
    "10^15 and prints its prime factors, found by trial division with the primes\n"
    "of a table file, numeriPrimi.txt, in the working folder; all its arithmetic\n"
    "runs on a decimal type of its own. make_prime_table writes that table.")
set(CPACK_PACKAGE_CONTACT "${PRIME_FACTORS_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_archives.cmake
                              ${PROJECT_SOURCE_DIR}/cmake/write_sha256sums.cmake)
set(CPACK_PRIME_FACTORS_SOURCE_DIR ${PROJECT_SOURCE_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRIME_FACTORS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# xz, as Debian's own packages: the table, 16.8 MB of text, takes 2.4 MB so
# and 5 MB with gzip.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dependencies from the binaries themselves, by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Engineering")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/package_docs/rpm/changelog)
# The folders every system has belong to its filesystem package, not to ours.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/man /usr/share/man/man1 /usr/share/applications /usr/share/metainfo
    /usr/share/icons /usr/share/icons/hicolor /usr/share/icons/hicolor/scalable
    /usr/share/icons/hicolor/scalable/apps)
set(CPACK_RPM_COMPRESSION_TYPE xz)
# No /usr/lib/.build-id links: the .rpm holds what the .deb holds. Its build
# time is SOURCE_DATE_EPOCH and its build host a fixed name, so that two builds
# of one commit give the same bytes.
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
       "%define packager ${PRIME_FACTORS_MAINTAINER}"
       "%define _build_id_links none"
       "%define use_source_date_epoch_as_buildtime 1"
       "%define clamp_mtime_to_source_date_epoch 1"
       "%define _buildhost reproducible")

include(CPack)
