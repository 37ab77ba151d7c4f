// Tells the test what this window sees through requests without the session
// cookie: the shell refuses each and writes its target to the debug log.
(() => {
  const label = window.__VANTREL_WINDOW__;
  const report = (what, fields) => {
    const query = new URLSearchParams({ window: label, ...fields });
    fetch(`/__report/${what}?${query}`, { credentials: 'omit' }).catch(() => {});
  };
  const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', String(loads));
  report('loaded', { hash: location.hash, n: String(loads) });

  const notify = async () => {
    let status = 'none';
    try {
      const reply = await post('/__vantrel/shell/notify', {
        title: '  Build\tfinished\u0007 ',
        body: 'All 12 checks passed \u2714',
      });
      status = String(reply.status);
    } catch (e) {
      status = 'failed';
    }
    report('notified', { status });
  };

  const post = (path, value) =>
    fetch(path, {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify(value),
    });

  // One task asked for twice, then chats up to the limit and one beyond it.
  const openMany = async () => {
    const asks = [['task', 't-7'], ['task', 't-7']];
    for (let i = 1; i <= 8; i += 1) asks.push(['chat', `c${i}`]);
    const statuses = [];
    let first = '';
    for (const [kind, id] of asks) {
      try {
        const reply = await post('/__vantrel/shell/window', { kind, id, width: 500, height: 450 });
        if (!first) first = await reply.text();
        statuses.push(String(reply.status));
      } catch (e) {
        statuses.push('failed');
      }
    }
    report('windows', { statuses: statuses.join(','), first });
  };

  const pickFolder = async () => {
    let status = 'failed';
    let body = '';
    try {
      const reply = await post('/__vantrel/shell/pick-folder', { title: 'Pick the project' });
      status = String(reply.status);
      body = await reply.text();
    } catch (e) {
      body = String(e);
    }
    report('picked', { status, body });
  };

  // Menu commands arrive as a DOM event; a few of them drive the test.
  window.addEventListener('vantrel:shell-command', (event) => {
    if (label === 'main' && event.detail === 'open-folder')
      window.open('/#/window/task/t-1', '_blank', 'popup');
    if (label === 'main' && event.detail === 'new-project') notify();
    if (label === 'main' && event.detail === 'check-updates') openMany();
    if (label === 'main' && event.detail === 'open-about') pickFolder();
    report('command', { detail: String(event.detail), type: event.type });
  });
  document.documentElement.dataset.vantrelBoot = 'ready';
})();
