// What the 5,000-block session cases ask of the thread, in Chromium and in the shell's WebKitGTK.
// Each page script takes one argument, so Playwright's evaluate and WebDriver's execute call it alike.

/** A done session of 5,000 replies, one early with "periwinkle", one in the middle with "marigold". */
export async function seed_long_thread(control) {
  const { tasks } = await control('POST', '/seed', { tasks: [{ title: 'A very long session', prompt: 'Keep going for a long time', repo: 'web', state: 'done' }] });
  const taskId = tasks[0].id;
  const { steps } = await control('POST', '/seed', { steps: [{ taskId }] });
  const stepId = steps[0].id;
  const events = [];
  for (let i = 0; i < 5_000; i += 1) {
    const text = i === 3 ? 'An early note about the **periwinkle** flag.' : i === 2_500 ? 'Halfway there: the marigold check.' : `Reply ${i}: still **working** on it.`;
    events.push({ type: 'step.progress', data: { taskId, stepId, message: { type: 'assistant', turn: 1, text } } });
  }
  for (let i = 0; i < events.length; i += 1_000) await control('POST', '/seed', { events: events.slice(i, i + 1_000) });
  return taskId;
}

/** In the page: whether some drawn row is in the transcript's view. */
export function a_row_in_view() {
  const box = document.querySelector('.thread__scroll');
  const r = box.getBoundingClientRect();
  return [...box.querySelectorAll('.thread__row')].some((row) => { const b = row.getBoundingClientRect(); return b.bottom > r.top && b.top < r.bottom; });
}

/** In the page: scrolls the transcript to its top; true once it is there with the task's request drawn. */
export function at_the_top() {
  const box = document.querySelector('.thread__scroll');
  box.scrollTop = 0;
  return box.scrollTop === 0 && box.querySelector('[aria-label="Task request"]') !== null;
}

/** In the page: the transcript at its very top, the task's request drawn there (nothing scrolls it). */
export function shows_the_top() {
  const box = document.querySelector('.thread__scroll');
  const request = box.querySelector('[aria-label="Task request"]');
  return box.scrollTop === 0 && request !== null && request.getBoundingClientRect().top >= box.getBoundingClientRect().top;
}

/**
 * In the page: what the browser's find does on a match in a held row (beforematch, the text
 * shown, the match scrolled to the middle of the view); a find bar leaves the selection alone,
 * window.find-style find selects the match. False when no held row holds the word.
 */
export function find_held({ w, select }) {
  const box = document.querySelector('.thread__scroll');
  const held = [...box.querySelectorAll('[data-held]')].find((el) => el.textContent.toLowerCase().includes(w));
  const piece = held?.closest('[hidden="until-found"]');
  if (!held || !piece) return false;
  piece.dispatchEvent(new Event('beforematch'));
  piece.removeAttribute('hidden');
  const text = held.firstChild;
  const at = text.textContent.toLowerCase().indexOf(w);
  const range = document.createRange();
  range.setStart(text, at);
  range.setEnd(text, at + w.length);
  const r = range.getBoundingClientRect();
  const v = box.getBoundingClientRect();
  box.scrollTop += r.top - v.top - (v.height - r.height) / 2;
  window.getSelection().removeAllRanges();
  if (select) window.getSelection().addRange(range);
  return true;
}

/** In the page: the word drawn in its row and in view, selected there exactly when `selected`. */
export function found_in_view({ w, selected }) {
  const box = document.querySelector('.thread__scroll');
  const v = box.getBoundingClientRect();
  if (box.querySelector('.thread__gap > div:not([hidden])')) return false;
  const row = [...box.querySelectorAll('.thread__row .md')].find((el) => el.textContent.toLowerCase().includes(w));
  if (!row) return false;
  const walk = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    const at = n.textContent.toLowerCase().indexOf(w);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(n, at);
    range.setEnd(n, at + w.length);
    const b = range.getBoundingClientRect();
    const sel = window.getSelection();
    const picked = sel.rangeCount > 0 && sel.toString().toLowerCase() === w && row.contains(sel.anchorNode);
    return b.height > 0 && b.top >= v.top && b.bottom <= v.bottom && picked === selected;
  }
  return false;
}

/** In the page: at the end again, with the latest reply drawn. */
export function at_the_latest() {
  const box = document.querySelector('.thread__scroll');
  return box.scrollHeight - box.clientHeight - box.scrollTop < 80 && box.textContent.includes('Reply 4999: still');
}
