// make_prime_table_nosimd.js: make_prime_table's module built without
// SIMD128, as text for the table's worker (builds.js loads it only where
// the browser lacks SIMD128).
import toolProgram from 'make_prime_table_nosimd-program';

window.primeFactorsToolNoSimd = toolProgram;
