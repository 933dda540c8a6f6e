# GoogleTest for a cross build, from the sources Debian installs with
# libgtest-dev (package googletest): nothing is downloaded.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${GOOGLETEST_SOURCE_DIR}: "
                      "install libgtest-dev, or set GOOGLETEST_SOURCE_DIR")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest uses Windows threads on Windows; winpthreads would only add a
# library.
if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# GoogleTest's own build names them GTest::gtest and GTest::gtest_main.
# ctest reads the list of a test program's tests from its standard output and
# splits it at line feeds only: on Windows each test program switches its
# standard output to binary mode, so that its lines end in a bare line feed.
if(WIN32)
  target_sources(gtest_main INTERFACE ${CMAKE_CURRENT_LIST_DIR}/gtest_binary_stdout.cpp)
endif()
