# Packages of the two programs, made by cpack after a release build:
# a .deb and a .tar.gz on Linux (`cmake --workflow --preset package`), a .zip
# for Windows (`cmake --workflow --preset windows`), a .tar.gz for arm64 and
# s390x Linux (`linux-arm64`, `linux-s390x`). Each holds
# prime_factors and make_prime_table in bin/ and the README.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/prime-factors)
  set(CPACK_GENERATOR DEB TGZ)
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Splits a number up to 10^15 into its prime factors, in Italian")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "prime_factors is a console program that asks for a whole number N from 1 to\n"
    "10^15 and prints its prime factors, found by trial division with the primes\n"
    "of a table file, numeriPrimi.txt, in the working folder; all its arithmetic\n"
    "runs on a decimal type of its own. make_prime_table writes that table.")
set(CPACK_PACKAGE_CONTACT "prime_factors developers <prime-factors@example.org>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
# Dependencies from the binaries themselves, by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
