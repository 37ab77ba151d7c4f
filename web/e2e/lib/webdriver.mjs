// A small W3C WebDriver client over fetch, for WebKitWebDriver driving the
// real shell. Every call has a deadline; only a script cut off by an unload is run again.
import { STEP_MS } from './browser.mjs';

const CALL_DEADLINE_MS = 60_000;
/** The key under which WebDriver hands over an element, also from a script's value. */
export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(command, status, value) {
    super(`${command}: ${value?.error ?? status}: ${value?.message ?? ''}`.trim());
    this.code = value?.error ?? String(status);
  }
}

async function call(base, method, path, body, deadline = CALL_DEADLINE_MS) {
  const res = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(deadline),
  });
  const text = await res.text();
  if (text.length > 64 * 1024 * 1024) throw new Error(`${method} ${path}: an answer of ${text.length} characters`);
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`${method} ${path} answered ${res.status} with no JSON: ${text.slice(0, 200)}`);
  }
  if (!res.ok) throw new WebDriverError(`${method} ${path}`, res.status, json?.value);
  return json?.value;
}

/** Opens a session on the driver at `driverUrl` for `capabilities`. */
export async function newSession(driverUrl, capabilities, deadline = 90_000) {
  const value = await call(driverUrl, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } }, deadline);
  return new Session(driverUrl, value.sessionId);
}

export class Session {
  constructor(driverUrl, id) {
    this.base = `${driverUrl}/session/${id}`;
    this.driverUrl = driverUrl;
    this.id = id;
  }

  cmd(method, path, body) {
    return call(this.base, method, path, body);
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }

  url() {
    return this.cmd('GET', '/url');
  }

  /**
   * Runs `fn` (source text or a function) in the page with `args`; its value, awaited. A script cut
   * off by the page unloading (a reload the driver reported done a moment early) never ran to its
   * end in a page that is gone, and on two busy cores the driver once lost a script's answer ("Could
   * not parse script result"): it runs again, in the page there now, up to three times.
   */
  async run(fn, ...args) {
    const body = typeof fn === 'function' ? `return (${fn}).apply(null, arguments);` : fn;
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await this.cmd('POST', '/execute/sync', { script: body, args });
      } catch (error) {
        const cut = error.code === 'no such frame' && /unload/.test(error.message);
        const lost = error.code === 'unknown error' && /Could not parse script result/.test(error.message);
        if (attempt >= 3 || !(cut || lost)) throw error;
        await new Promise((r) => setTimeout(r, 250));
      }
    }
  }

  setWindowRect(rect) {
    return this.cmd('POST', '/window/rect', rect);
  }

  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    const ref = value?.[ELEMENT];
    if (typeof ref !== 'string') throw new Error(`find ${css}: no element reference in ${JSON.stringify(value)}`);
    return ref;
  }

  /** Runs the next commands in the frame of the `iframe` element, or back in the page with null. */
  frame(element) {
    return element === null ? this.cmd('POST', '/frame/parent', {}) : this.cmd('POST', '/frame', { id: { [ELEMENT]: element } });
  }

  click(element) {
    return this.cmd('POST', `/element/${element}/click`, {});
  }

  type(element, text) {
    return this.cmd('POST', `/element/${element}/value`, { text });
  }

  /** Key presses through the input actions, as a user's keyboard; `keys` are characters or WebDriver key codes. */
  async keys(...keys) {
    const actions = [];
    for (const key of keys) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.cmd('DELETE', '/actions');
  }

  /** One key pressed with Control held, as Ctrl+A. */
  async chord(key) {
    const actions = [
      { type: 'keyDown', value: KEY.control }, { type: 'keyDown', value: key },
      { type: 'keyUp', value: key }, { type: 'keyUp', value: KEY.control },
    ];
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.cmd('DELETE', '/actions');
  }

  async screenshot() {
    return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
  }

  async close() {
    await call(this.base, 'DELETE', '', undefined, 30_000).catch(() => {});
  }
}

export const KEY = { enter: '\uE007', escape: '\uE00C', tab: '\uE004', control: '\uE009', down: '\uE015', home: '\uE011', end: '\uE010' };

/** Waits until `probe` answers something truthy, or throws after `deadlineMs`. */
export async function until(what, probe, deadlineMs = STEP_MS) {
  const end = Date.now() + deadlineMs;
  let last = null;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}${last ? ` (${last.message})` : ''}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Sizes the window so that the page gets `size` (the window also holds the application menu). */
export async function fit(s, size) {
  // grow the window by what the page lacks until it gets the size asked for
  let rect = { width: size.width, height: size.height };
  for (let i = 0; i < 3; i += 1) {
    await s.setWindowRect(rect);
    const inner = await until('the new size', async () => {
      const v = await s.run(() => ({ w: window.innerWidth, h: window.innerHeight }));
      return v.w > 0 ? v : null;
    });
    if (inner.w === size.width && inner.h === size.height) return inner;
    rect = { width: rect.width + (size.width - inner.w), height: rect.height + (size.height - inner.h) };
  }
  return s.run(() => ({ w: window.innerWidth, h: window.innerHeight }));
}
