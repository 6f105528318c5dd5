// The page's service worker: the first visit keeps every file of the page in a cache
// named after this build (BUILD, and FILES with their digests, written above by the
// build), so the page opens and plays with no network afterwards. A new build's worker
// fills a cache of its own and, once no page of the old build is open, takes over and
// deletes the old cache: a page is never put together from files of two builds.

// Caches belong to the origin: the name says which copy of the page a cache is for, so
// that copies in other folders of the same site keep theirs.
const CACHE_PREFIX = 'chase ' + self.registration.scope + ' ';
const CACHE = CACHE_PREFIX + BUILD;

// Each file as the server has it now ('reload': not an older copy in the HTTP cache),
// and only if it is this build's: a server caught between two builds fails the install
// (its cache, this worker's alone, is dropped), and the worker that has the page keeps
// it.
self.addEventListener('install', (event) => {
  const requests = Object.entries(FILES).map(
    ([file, integrity]) => new Request(file, { cache: 'reload', integrity: integrity })
  );
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(requests))
      .catch((error) => caches.delete(CACHE).then(() => Promise.reject(error)))
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(
          names
            .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
            .map((name) => caches.delete(name))
        )
      )
  );
});

// The page's own files come from the cache (the page itself, at the folder's address or
// its index.html, whatever its query); anything else goes to the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin) {
    return;
  }
  const key = url.pathname === scope.pathname ? 'index.html' : url.pathname;
  event.respondWith(
    caches
      .open(CACHE)
      .then((cache) => cache.match(new URL(key, scope), { ignoreSearch: true }))
      .then((cached) => cached || fetch(request))
  );
});
