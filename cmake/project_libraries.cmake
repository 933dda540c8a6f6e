# The libraries of both programs, defined in one place so that a build can
# make them a second time with flags of its own:
#
#   add_project_libraries(<suffix> [<compile option>...])
#
# defines number<suffix>, primes<suffix>, app<suffix> and
# prime_table_tool<suffix>, each compiled with the options given and linking
# the others of the same suffix. The top CMakeLists.txt makes them without a
# suffix for every build; the web build makes them again without SIMD128
# (web/CMakeLists.txt). The programs themselves are defined in app/ and
# tools/.
function(add_project_libraries suffix)
  set(options ${ARGN})
  set(root ${PROJECT_SOURCE_DIR})

  # number: the decimal type big_num, its division and the batched division.
  add_library(number${suffix} ${root}/number/big_num.cpp ${root}/number/division.cpp
              ${root}/number/batch_division.cpp ${root}/number/batch_plain.cpp)
  target_include_directories(number${suffix} PUBLIC ${root}/number)
  target_compile_features(number${suffix} PUBLIC cxx_std_20)
  target_compile_options(number${suffix} PRIVATE ${options})
  target_link_libraries(number${suffix} PRIVATE project_warnings)

  # The batched division's wider kernels, for x86-64 with GCC or clang: each
  # source is compiled for its instruction set, and the program picks the
  # widest the processor runs when it first divides. Elsewhere only the
  # portable kernel is built, with the same results.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
     AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    target_sources(number${suffix} PRIVATE ${root}/number/batch_avx2.cpp
                   ${root}/number/batch_avx512.cpp)
    target_compile_definitions(number${suffix} PRIVATE BATCH_X86_KERNELS=1)
    # The kernel's helpers pass packs wider than the base ABI's registers by
    # value; all of them are inlined, so the ABI note does not apply.
    set(avx_options $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)
    if(MINGW)
      # GCC on Windows does not align the stack for 32- and 64-byte spills;
      # unaligned moves in their place never fault and cost nothing on
      # aligned data.
      list(APPEND avx_options -Wa,-muse-unaligned-vector-move)
    endif()
    set_source_files_properties(${root}/number/batch_avx2.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx2;${avx_options}")
    set_source_files_properties(${root}/number/batch_avx512.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx512f;${avx_options}")
  endif()

  # WebAssembly: the SIMD128 kernel, beside the portable one. It holds code
  # only where the compiler targets SIMD128 (-msimd128, cmake/emscripten.cmake),
  # as the batched division lists it only there.
  if(EMSCRIPTEN)
    target_sources(number${suffix} PRIVATE ${root}/number/batch_simd128.cpp)
  endif()

  # primes: the prime list and the table's loader.
  add_library(primes${suffix} ${root}/primes/list_el.cpp)
  target_include_directories(primes${suffix} PUBLIC ${root}/primes)
  target_compile_features(primes${suffix} PUBLIC cxx_std_20)
  target_compile_options(primes${suffix} PRIVATE ${options})
  target_link_libraries(primes${suffix} PUBLIC number${suffix} PRIVATE project_warnings)

  # app: the program's work as a library, the dialogue (dialogue.h) and the
  # factor printer (factors.h). The tests, fuzzers and benchmarks link it and
  # run both in-process; the program itself is app/main.cpp alone.
  add_library(app${suffix} ${root}/app/dialogue.cpp ${root}/app/factors.cpp)
  target_include_directories(app${suffix} PUBLIC ${root}/app)
  target_compile_options(app${suffix} PRIVATE ${options})
  target_link_libraries(app${suffix} PUBLIC primes${suffix} PRIVATE project_warnings)

  # prime_table_tool: make_prime_table's parts, a library of their own so
  # that the tests can reach each one: the command line, the sieve and the
  # table's text, and the file that replaces the table whole (with a POSIX
  # and a Windows half, included by replace_whole.cpp).
  add_library(prime_table_tool${suffix} STATIC ${root}/tools/tool_error.cpp
              ${root}/tools/arguments.cpp ${root}/tools/sieve.cpp ${root}/tools/replace_whole.cpp)
  target_include_directories(prime_table_tool${suffix} PUBLIC ${root}/tools)
  target_compile_features(prime_table_tool${suffix} PUBLIC cxx_std_20)
  target_compile_definitions(prime_table_tool${suffix} PRIVATE
    PRIME_FACTORS_VERSION="${PROJECT_VERSION}")
  target_compile_options(prime_table_tool${suffix} PRIVATE ${options})
  target_link_libraries(prime_table_tool${suffix} PRIVATE project_warnings)
endfunction()
