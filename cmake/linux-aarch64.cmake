# Cross-build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu.
# The programs run under qemu-user on the build machine; see the linux-arm64
# preset.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
set(cross_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
