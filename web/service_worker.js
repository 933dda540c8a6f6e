// The page's service worker (sw.js), made by service_worker.mjs from this
// file: keeps every file of the page in a cache of its own release, so that
// the page opens offline once it has been visited. The release is a digest
// of the files' contents: a new release is a new sw.js, which the browser
// installs when the page is next opened from the server; it fetches every
// file anew, takes over at once and deletes the caches of older releases,
// and the page loads the new files at its next load. Requests outside the
// list (index.html with a query, say) go to the network as they are.
'use strict';

const release = RELEASE;
const files = FILES;
const cachePrefix = 'prime-factors-';
const cacheName = cachePrefix + release;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(['./', ...files].map((file) => new Request(file, {cache: 'reload'}))))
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
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(event.request))
    .then((kept) => kept || fetch(event.request)));
});
