# What the Linux cross toolchain files share: Debian's cross compiler for
# cross_triple, its libraries in /usr/<triple>, and qemu-user (cross_qemu) to
# run what it builds.
set(CMAKE_C_COMPILER ${cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, libc and libstdc++ included: a program runs under
# qemu-user as it is, with no -L to a library tree, and a test program can
# start another with the emulator alone; the .tar.gz's programs run on any
# Linux of their machine, whatever its C library.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(cross_qemu_path ${cross_qemu} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_qemu_path})
endif()
