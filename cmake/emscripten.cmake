# WebAssembly with Debian's Emscripten (package emscripten): each program is a
# .js file with its .wasm beside it. Those of this build run under Node, with
# the machine's own files and console; see the web preset and the
# console_program target of the top CMakeLists.txt.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten leaves C++ exceptions out unless every object and the link ask
# for them: a throw would then abort the program, std::bad_alloc included.
# The batched division's packs become WebAssembly SIMD128 instructions, which
# every current browser and Node runs.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -msimd128")

# emcc's optimiser, run at the link, is a Node script that needs the acorn
# module, which Debian installs in Node's system folder: every link is run
# with that folder on Node's module path.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
