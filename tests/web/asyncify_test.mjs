// Asyncify leaves the factoring path alone in the page's program: of the
// functions of the libraries number and primes (the decimal type, the
// divisions, the list and the table's loading) and of app's factor printer
// (factors.cpp), none is instrumented, but the stream operators of big_num,
// through which the dialogue reads N and writes it. An instrumented function
// checks Asyncify's state around every call it makes, on every run: a
// function renamed past the page's ASYNCIFY_REMOVE list would be slowed
// with nothing else to show for it.
//
// What Asyncify instrumented comes from its own account at the page's link
// (-sASYNCIFY_ADVISE, kept by web/CMakeLists.txt); the functions the
// libraries define from llvm-nm, the standard library's instantiations in
// them left out (libc++'s code, not ours). Each build is checked:
//
//   node asyncify_test.mjs <llvm-nm>
//        [--build <name> <advice.txt> <libnumber.a> <libprimes.a> <libapp.a>]...
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';

const [nm, ...rest] = process.argv.slice(2);
const builds = [];
for (let i = 0; i < rest.length; i += 6) {
  if (rest[i] !== '--build') throw new Error(`expected --build, not ${rest[i]}`);
  const [name, advice, number, primes, app] = rest.slice(i + 1, i + 6);
  builds.push({name, advice, number, primes, app});
}

// What may be instrumented, as the dialogue reads and writes numbers through
// it: big_num's stream operators.
const streamOperators = [
  'operator>>(std::__2::basic_istream<char, std::__2::char_traits<char> >&, big_num&)',
  'operator<<(std::__2::basic_ostream<char, std::__2::char_traits<char> >&, big_num const&)',
];

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${ok || !detail ? '' : '\n' + detail}`);
  if (!ok) failures++;
}

// Binaryen's names escape some characters as a backslash and two hex digits.
const unescape = (name) => name.replace(/\\([0-9a-f]{2})/g,
  (_, hex) => String.fromCharCode(parseInt(hex, 16)));

// The functions Asyncify instrumented: those it found may change its state
// (but imports), less those of the remove list.
function instrumented(advice) {
  const changing = new Set();
  const removed = new Set();
  const imports = new Set();
  for (const line of advice.split('\n')) {
    const m = /^\[asyncify\] (.*?) (can change the state|is in the remove-list|is an import that)/
      .exec(line);
    if (!m) continue;
    const name = unescape(m[1]);
    if (m[2] === 'is an import that') imports.add(name);
    else if (m[2] === 'is in the remove-list') removed.add(name);
    else changing.add(name);
  }
  return {imports, functions: new Set([...changing].filter((name) => !removed.has(name)))};
}

// The functions an archive's members define (all members, or those named),
// demangled, without the standard library's (mangled in namespace std).
function definedFunctions(archive, members = null) {
  const list = (demangle) => execFileSync(nm, ['--defined-only', '-A', ...(demangle ? ['-C'] : []),
                                               archive], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']}).trimEnd().split('\n');
  const mangled = list(false);
  const demangled = list(true);
  if (mangled.length !== demangled.length) throw new Error(`${nm} lists ${archive} unevenly`);
  const functions = [];
  mangled.forEach((line, k) => {
    // archive:member: address type symbol
    const m = /^[^:]*:([^:]+): (?:[0-9a-f]+ )?([A-Za-z]) (.*)$/.exec(line);
    const d = /^[^:]*:[^:]+: (?:[0-9a-f]+ )?[A-Za-z] (.*)$/.exec(demangled[k]);
    if (!m || !d) throw new Error(`unexpected ${nm} line: ${line}`);
    const [, member, type, symbol] = m;
    if (!'TtWw'.includes(type) || /^_ZN?St/.test(symbol)) return;
    if (members && !members.includes(member)) return;
    functions.push(d[1]);
  });
  return functions;
}

for (const build of builds) {
  const {imports, functions} = instrumented(fs.readFileSync(build.advice, 'utf8'));
  // The account is read as meant: the wait for the user's line is an import
  // that suspends, and the dialogue, which waits for it, is instrumented.
  check(imports.has('page_wait_for_input'),
        `${build.name}: Asyncify's account names the page's wait as an import that suspends`);
  check([...functions].some((name) => name.startsWith('run_dialogue(')),
        `${build.name}: Asyncify's account has the dialogue (run_dialogue) instrumented`);

  const onPath = [...definedFunctions(build.number), ...definedFunctions(build.primes),
                ...definedFunctions(build.app, ['factors.cpp.o'])];
  check(onPath.some((name) => name.startsWith('print_factors(')) &&
        onPath.some((name) => name.startsWith('load_primes(')),
        `${build.name}: the factoring path's functions are listed (print_factors, load_primes)`);
  const slowed = onPath.filter((name) => functions.has(name) && !streamOperators.includes(name));
  check(slowed.length === 0,
        `${build.name}: nothing on the factoring path is instrumented by Asyncify`,
        slowed.map((name) => `  instrumented: ${name}`).join('\n'));
}
console.log(`asyncify: ${failures === 0 ? 'passed' : `${failures} failed`}`);
process.exit(failures === 0 ? 0 : 1);
