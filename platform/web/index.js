// The program is fetched and compiled once; each game is a fresh instance of it.
const program = fetch('chase.wasm')
  .then((response) => response.arrayBuffer())
  .then((bytes) => WebAssembly.compile(bytes));

function newGame() {
  document.getElementById('ended').hidden = true;
  document.body.dataset.state = 'loading';
  program.then((module) => createChase({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  }));
}

if (new URLSearchParams(location.search).has('trace-keys')) {
  window.chaseKeyTrace = [];
}
document.getElementById('new-game').addEventListener('click', newGame);
newGame();

// Once the page has loaded, its service worker keeps its files for playing offline. The
// page plays without one (a browser that has none, or refuses it here).
if ('serviceWorker' in navigator) {
  addEventListener('load', () => {
    navigator.serviceWorker
      .register('service-worker.js')
      .catch((error) => console.warn('The page cannot be kept for offline play:', error));
  });
}
