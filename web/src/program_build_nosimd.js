// prime_factors_nosimd.js: the program built without SIMD128, as
// prime_factors.js holds the build with (builds.js loads it only where the
// browser lacks SIMD128).
import factory from 'prime_factors_nosimd-program';
import wasm from 'prime_factors_nosimd-wasm';

window.primeFactorsProgramNoSimd = {factory, wasm};
