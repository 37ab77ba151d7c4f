// Shows previews as the app does (the document posted to the shell, then a
// sandboxed frame at the address it answers) and reports what ran in them
// as the page's boot value.
(() => {
  const boot = (value) => { document.documentElement.dataset.vantrelBoot = value; };
  // A preview's script says what it could reach; `tag` names the frame.
  const probe = (tag) => `<script>
    (async () => {
      const tries = {
        api: () => fetch('/api/v1/health'),
        shell: () => fetch('/__vantrel/shell/supervisor'),
        preview: () => fetch(location.href),
        parent: async () => parent.document.title,
        cookie: async () => document.cookie,
        storage: async () => localStorage.length,
      };
      const result = { tag: ${JSON.stringify(tag)} };
      for (const [name, attempt] of Object.entries(tries)) {
        try { await attempt(); result[name] = 'reached'; } catch { result[name] = 'blocked'; }
      }
      parent.postMessage(result, '*');
    })();
  </script>`;
  const seen = [];
  addEventListener('message', (event) => seen.push(event.data));
  // The page's own policy keeps its frames at home.
  const violations = [];
  document.addEventListener('securitypolicyviolation', (event) => {
    let host = event.blockedURI;
    try { host = new URL(event.blockedURI).host; } catch { /* a keyword such as "inline" */ }
    violations.push(`${event.violatedDirective}:${host}`);
  });

  async function show(body, scripts) {
    const reply = await fetch('/__vantrel/shell/preview', {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify({ html: `<!doctype html>${body}`, policy: scripts ? 'html-scripts' : 'html' }),
    });
    const { url } = await reply.json();
    const frame = document.createElement('iframe');
    frame.sandbox = scripts ? 'allow-scripts' : '';
    frame.referrerPolicy = 'no-referrer';
    frame.title = scripts ? 'scripts on' : 'scripts off';
    const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, { once: true }));
    frame.src = url;
    document.getElementById('frames').append(frame);
    await loaded;
  }

  // Resolves once `test` holds, or after 20 s whatever it says.
  const waitFor = (test) => new Promise((resolve) => {
    const deadline = Date.now() + 20_000;
    const tick = () => (test() || Date.now() > deadline ? resolve() : setTimeout(tick, 50));
    tick();
  });

  (async () => {
    await show(`<p>Scripts off</p>${probe('off')}`, false);
    await show(`<p>Scripts on</p>${probe('on')}`, true);
    // Messages come in order: one from the first frame would be here by now.
    await waitFor(() => seen.some((m) => m.tag === 'on'));
    await show('<p>Leaving</p><script>setTimeout(() => { location.href = "https://example.net/away?code=one-time-secret"; }, 20);</script>', true);
    await waitFor(() => violations.length > 0);
    // A document over the limit is refused with a reason the page can show.
    const large = await fetch('/__vantrel/shell/preview', {
      method: 'POST',
      headers: { 'content-type': 'application/json', accept: 'application/json' },
      body: JSON.stringify({ html: 'x'.repeat(17 * 1024 * 1024), policy: 'html' }),
    }).then(async (r) => `${r.status}:${(await r.json()).message}`, (error) => `failed:${error}`);
    const on = seen.find((m) => m.tag === 'on');
    const ran = seen.map((m) => m.tag).join('+');
    const reach = Object.entries(on).filter(([k]) => k !== 'tag').map(([k, v]) => `${k}:${v}`).join(',');
    boot(`ran=${ran} ${reach} left=${violations.join('+') || 'unblocked'} large=${large}`);
  })().catch((error) => boot(`failed: ${error}`));
})();
