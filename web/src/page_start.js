// The page's bundled script (page.js): the page itself (main.js), not where
// the browser's check (check.js) found the browser lacking something the
// page needs.
if (!window.primeFactorsUnsupported) import('./main.js');
