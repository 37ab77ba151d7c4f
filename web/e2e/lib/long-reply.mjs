// What the long-reply cases ask of the finished reply, in Chromium and in the shell's WebKitGTK.

/**
 * Runs in the page: finds a word in an early block, then selects the whole reply (what a copy
 * takes) and leaves it selected. Its runs of blocks, how many are skipped off screen, whether
 * the word was found, and the reply's parts by their headings (WebKit's innerText leaves out
 * skipped text, so the headings count them).
 */
export function select_long_reply() {
  const md = document.querySelector('.assistant .md');
  const runs = [...md.querySelectorAll(':scope > .md__run')];
  const sel = window.getSelection();
  sel.removeAllRanges();
  const found = window.find('bold 3, some', false, false, true) && md.contains(sel.anchorNode);
  const range = document.createRange();
  range.selectNodeContents(md);
  sel.removeAllRanges();
  sel.addRange(range);
  const skipped = runs.filter((r) => getComputedStyle(r).contentVisibility === 'auto').length;
  return { runs: runs.length, skipped, found, headings: md.querySelectorAll('h2').length };
}

/** The reply's parts in a text: each starts with its "Part N" heading line. */
export const reply_parts = (text) => (text.match(/^Part \d+$/gm) ?? []).length;
