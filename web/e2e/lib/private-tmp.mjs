// Preloaded into every Node test the suite runs (NODE_OPTIONS=--import=…):
// the test and all it starts (Chromium, the stand-in, Node's test workers)
// get a temporary folder and a home of their own, removed when the test's
// process exits, so no profile, screenshot or crash report outlives it.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Children inherit NODE_OPTIONS and load this again: the first process owns the folder.
if (!process.env.VANTREL_TEST_PRIVATE_DIR) {
  const root = mkdtempSync(join(tmpdir(), 'vantrel-test-'));
  const home = join(root, 'home');
  const dirs = {
    TMPDIR: join(root, 'tmp'),
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  Object.assign(process.env, dirs, { VANTREL_TEST_PRIVATE_DIR: root });

  const remove = () => rmSync(root, { recursive: true, force: true, maxRetries: 3 });
  process.on('exit', remove);
  for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15]]) {
    process.once(signal, () => {
      remove();
      process.exit(128 + number);
    });
  }
}
