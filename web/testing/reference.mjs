// The reference program: prime_factors built for the build's machine
// (command: any runner first, then the program, as CTest passes it after
// "--"). referenceProgram(command, folder) gives output(input, [cwd]), what
// the program writes on its standard output for input, run in folder (or
// cwd), where its numeriPrimi.txt is: what the page must write for the same
// lines.
import {execFileSync} from 'node:child_process';

export function referenceProgram(command, folder) {
  return (input, cwd = folder) => execFileSync(command[0], command.slice(1), {cwd, input});
}
