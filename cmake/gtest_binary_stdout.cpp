// Part of every test program on Windows: standard output in binary mode before
// main runs, so that ctest reads the list of tests with bare line feeds.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {
[[maybe_unused]] const int previous_mode = _setmode(_fileno(stdout), _O_BINARY);
}  // namespace
