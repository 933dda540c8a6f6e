// Writes the page's service worker, sw.js, into a site folder, from
// service_worker.js: its list of files, and its release, the SHA-256 of
// the files' names and contents (the first 16 hexadecimal digits), so that
// the same files always make the same sw.js and any change makes another.
//
//   node service_worker.mjs <site folder> <file>...
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const template = path.join(path.dirname(fileURLToPath(import.meta.url)), 'service_worker.js');

export function writeServiceWorker(site, files) {
  const sorted = [...files].sort();
  const digest = crypto.createHash('sha256');
  for (const file of sorted) {
    digest.update(`${file}\n${fs.statSync(path.join(site, file)).size}\n`);
    digest.update(fs.readFileSync(path.join(site, file)));
  }
  const release = digest.digest('hex').slice(0, 16);
  const text = fs.readFileSync(template, 'utf8')
    .replace('RELEASE;', `${JSON.stringify(release)};`)
    .replace('FILES;', `${JSON.stringify(sorted)};`);
  fs.writeFileSync(path.join(site, 'sw.js'), text);
  return release;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [site, ...files] = process.argv.slice(2);
  writeServiceWorker(site, files);
}
