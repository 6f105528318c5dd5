// The page's errors as the browser tests see them in an engine whose log WebDriver
// cannot read: uncaught exceptions, unhandled rejections, resources that failed to
// load, Content-Security-Policy violations and console.error. Run before the page's own
// scripts; the harness takes the record before it leaves the page.
(() => {
  const errors = [];
  window.chasePageErrors = errors;
  addEventListener('error', event => {
    if (event.target === window || event.target === undefined) {
      errors.push(`uncaught: ${event.message} (${event.filename}:${event.lineno})`);
    } else {
      errors.push(`failed to load: ${event.target.src || event.target.href}`);
    }
  }, true);
  addEventListener('unhandledrejection', event => {
    errors.push(`unhandled rejection: ${event.reason}`);
  });
  addEventListener('securitypolicyviolation', event => {
    errors.push(`policy violation: ${event.violatedDirective} ${event.blockedURI}`);
  });
  const consoleError = console.error;
  console.error = (...args) => {
    errors.push(`console.error: ${args.join(' ')}`);
    consoleError.apply(console, args);
  };
})();
