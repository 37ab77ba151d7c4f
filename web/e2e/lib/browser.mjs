// What every browser test of the built app shares: where the app and
// Chromium are, and how Chromium starts on this closed network.
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB = fileURLToPath(new URL('../../', import.meta.url));
export const DIST_DIR = resolve(process.env.VANTREL_DIST_DIR ?? join(WEB, '..', 'dist'));
export const CHROMIUM = process.env.VANTREL_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function check(condition, message) {
  if (!condition) throw new Error(message);
}
