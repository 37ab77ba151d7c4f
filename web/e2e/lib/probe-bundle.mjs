// A probe page's script, bundled with the app's own bundler into one file.
// The test server serves the probe as that single script, so the app's lazy
// imports (a contract area's schemas, the event stream's) are inlined: left as
// chunks of their own they would be asked for at paths nobody serves.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { WEB } from './browser.mjs';

export async function bundle_probe(input, { production = false } = {}) {
  const require = createRequire(join(WEB, 'package.json'));
  const { rolldown } = await import(pathToFileURL(require.resolve('rolldown')).href);
  const bundle = await rolldown({
    input, platform: 'browser', logLevel: 'warn',
    ...(production ? { transform: { define: { 'process.env.NODE_ENV': '"production"' } } } : {}),
  });
  try {
    const { output } = await bundle.generate({ format: 'esm', codeSplitting: false });
    return output[0].code;
  } finally {
    await bundle.close();
  }
}
