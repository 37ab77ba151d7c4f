// Exercises the window policy once from the main window, then reports the
// page as booted ("ready" only when everything held).
(() => {
  const boot = (value) => { document.documentElement.dataset.vantrelBoot = value; };
  const shell = window.__VANTREL_SHELL__;
  const globalsHold = Object.isFrozen(shell) &&
    ['version', 'target', 'commit', 'builtAt'].every((k) => typeof shell[k] === 'string') &&
    /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/.test(shell.builtAt);
  if (window.__VANTREL_WINDOW__ !== 'main') {
    boot(globalsHold ? 'ready' : 'bad-globals');
    return;
  }
  // The refused /api/ request comes first: had it opened a window, that
  // window would be view-1 and the chat popup view-2.
  const opened = [
    window.open('/api/v1/artifacts/7/content'),
    window.open('/#/window/chat/abc', '_blank', 'popup'),
    window.open('https://example.org/popup?code=one-time-secret'),
  ];
  // A frame's own document stays inside the page.
  document.getElementById('frame').src = 'data:text/html,<p>frame</p>';
  // Links that would leave the application, followed by the page itself:
  // refused, since no user started them. The test then clicks each.
  document.getElementById('mail').click();
  document.getElementById('outside').click();
  setTimeout(() => { location.href = 'https://example.net/timer?code=one-time-secret'; }, 10);
  if (!globalsHold) boot('bad-globals');
  else if (opened.some((w) => w !== null)) boot('got-a-window');
  else boot('ready');
})();
