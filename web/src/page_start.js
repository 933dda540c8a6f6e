// The page's bundled script (page.js): the page itself (main.js) and its
// keeping for offline use (offline.js), neither where the browser's check
// (check.js) found the browser lacking something the page needs.
import {keepOffline} from './offline.js';

if (!window.primeFactorsUnsupported) {
  import('./main.js');
  keepOffline();
}
