# Cross-build for IBM Z Linux (s390x, big-endian) with Debian's
# g++-s390x-linux-gnu. The programs run under qemu-user on the build machine;
# see the linux-s390x preset.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
set(cross_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
