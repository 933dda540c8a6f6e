// Installing the page and opening it offline, for a page served over http or
// https: the link to the web app manifest (manifest.webmanifest), and the
// service worker (sw.js), which keeps the page's files for this release.
// Opened from a file, the page does neither: nothing there needs keeping,
// and browsers refuse both for file: addresses.

export function keepOffline() {
  if (location.protocol !== 'http:' && location.protocol !== 'https:') return;
  const link = document.createElement('link');
  link.rel = 'manifest';
  link.href = 'manifest.webmanifest';
  document.head.appendChild(link);
  if (!('serviceWorker' in navigator)) return;
  // Registered once the page has loaded and its table is ready: the worker's
  // first install fetches every file of the page again, which should not
  // slow the table down.
  const loaded = document.readyState === 'complete' ? Promise.resolve()
    : new Promise((resolve) => window.addEventListener('load', resolve, {once: true}));
  const table = window.primeFactorsTable ? window.primeFactorsTable.promise : null;
  Promise.all([loaded, table]).then(
    () => navigator.serviceWorker.register('sw.js')).catch(
    (error) => console.warn('The page will not open offline: its service worker was refused:',
                            error));
}
