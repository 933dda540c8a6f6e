// prime_factors.js: the program built with SIMD128, its glue (the factory of
// its modules, -sMODULARIZE) and its WebAssembly as base64 (builds.js).
import factory from 'prime_factors-program';
import wasm from 'prime_factors-wasm';

window.primeFactorsProgram = {factory, wasm};
