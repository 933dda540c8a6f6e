# The platform's hardening, in one place, for every target of a build made
# with PRIME_FACTORS_HARDENING (the release, package and windows presets).
#
# Linux: the set that Debian's dpkg-buildflags gives with hardening=+all, with
# the two additions of its later releases (stack clash protection and control
# flow protection): canaries in every function with an array or an address
# taken, probes for stacks that grow past a guard page, control flow
# protection (x86-64: CET's landing pads in the code and the program marked for
# shadow stacks, though not for indirect branch tracking, see below; arm64:
# signed return addresses and branch target marks), checked forms of the C
# library's string and memory calls where the compiler knows the buffer's size
# (level 3: sizes known only at run time too), format strings checked, a
# position-independent program and its relocations read-only after loading,
# every symbol bound at start.
#
# Windows: address space layout randomisation with 64-bit (high-entropy)
# addresses, and no execution of data pages; binutils sets all three by
# default nowadays, and naming them keeps it so.
include_guard(GLOBAL)

option(PRIME_FACTORS_HARDENING "Build with the platform's hardening flags" OFF)
if(NOT PRIME_FACTORS_HARDENING)
  return()
endif()

if(WIN32)
  add_link_options(-Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  return()
endif()

include(CheckCXXCompilerFlag)
# Position-independent programs: -fPIE for every object, static libraries
# included, as they go into programs only. (CMake's own switch would build the
# libraries with -fPIC, under which the compiler takes their functions as
# replaceable at load time and does not inline them into their callers: the
# loader's element allocation would stay a call; docs/packaging.md.)
add_compile_options(-fPIE)
add_link_options(-pie)

# Code generation flags differ by compiler and processor: each is asked of the
# compiler first. The format warnings are the same everywhere.
set(hardening_code_flags -fstack-protector-strong -fstack-clash-protection)
set(hardening_link_flags -Wl,-z,relro -Wl,-z,now)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND hardening_code_flags -fcf-protection)
  # The linker marks a program for shadow stacks and indirect branch tracking
  # only when every object in it is marked. All of ours are; Debian 12's C
  # library start files (Scrt1.o, crti.o, crtn.o) are not, having been built
  # without that option. Their instructions use the stack as a shadow stack
  # expects, so the shadow-stack mark is asked for outright. The indirect
  # branch mark is not: crti.o's _init, which the loader calls indirectly, has
  # no landing pad, and a system that tracked indirect branches would stop the
  # program there.
  list(APPEND hardening_link_flags -Wl,-z,shstk)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND hardening_code_flags -mbranch-protection=standard)
endif()
foreach(flag IN LISTS hardening_code_flags)
  string(MAKE_C_IDENTIFIER "PRIME_FACTORS_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(-Wformat -Werror=format-security)
# The C library's checks need the optimiser's knowledge of object sizes, so an
# unoptimised build goes without; a level set elsewhere (a distribution's
# flags, a compiler's default) gives way to this one.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
add_link_options(${hardening_link_flags})
