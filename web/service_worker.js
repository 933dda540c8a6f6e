// The page's service worker (sw.js), made by service_worker.mjs from this
// file: keeps every file of the page in a cache of its own release, so that
// the page opens offline once it has been visited. The release is a digest
// of the files' contents: a new release is a new sw.js, which the browser
// installs when the page is next opened from the server; it fetches every
// file anew, takes over at once and deletes the caches of older releases,
// and the page loads the new files at its next load. Requests outside the
// list (index.html with a query, say) go to the network as they are; a page
// of the folder opened offline that is not kept gets the kept index.html.
'use strict';

const release = RELEASE;
const files = FILES;
const cachePrefix = 'prime-factors-';
const cacheName = cachePrefix + release;

// Every file fetched past the HTTP cache, which may hold an older release's.
// The folder's own address ("./") is kept too where the server answers it.
const fresh = (file) => new Request(file, {cache: 'reload'});
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map(fresh))
      .then(() => cache.add(fresh('./')).catch(() => {})))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const {request} = event;
  event.respondWith(caches.open(cacheName).then((cache) => cache.match(request)
    .then((kept) => kept || fetch(request).catch((error) => {
      if (request.mode !== 'navigate') throw error;
      return cache.match('index.html').then((page) => page || Promise.reject(error));
    }))));
});
