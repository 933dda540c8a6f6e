// A static server of one folder on 127.0.0.1, for the page's browser tests
// and bench/: a path ending in "/" is its index.html, a path outside the
// folder or missing is 404, and index.html?csp=<policy> comes with that
// Content-Security-Policy. It can be stopped and started again on the same
// port with another folder (a site that goes offline, then a new release).
//
//   staticServer({gzip, headers, tls})
//     gzip     gzipped where the browser accepts it, as common static hosts
//              serve (default false)
//     headers  more response headers for every file
//     tls      {key, cert}: served over https
//   .start(folder)  resolves to the address of its index, "http(s)://127.0.0.1:<port>/"
//   .stop()
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import zlib from 'node:zlib';

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
               '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml',
               '.txt': 'text/plain; charset=utf-8', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};

export function staticServer({gzip = false, headers = {}, tls = null} = {}) {
  let root = null;
  let port = 0;
  const answer = (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = decodeURIComponent(url.pathname).replace(/\/$/, '/index.html');
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) ||
        fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const body = fs.readFileSync(file);
    const zipped = gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    const csp = url.searchParams.get('csp');
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      ...headers,
      ...(csp !== null ? {'Content-Security-Policy': csp} : {}),
      ...(zipped ? {'Content-Encoding': 'gzip'} : {}),
    });
    response.end(zipped ? zlib.gzipSync(body) : body);
  };
  const server = tls ? https.createServer(tls, answer) : http.createServer(answer);
  return {
    async start(folder) {
      root = path.resolve(folder);
      await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
      port = server.address().port;
      return `${tls ? 'https' : 'http'}://127.0.0.1:${port}/`;
    },
    async stop() {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
