// Writes the recorded agent runs the web application's model tests read:
//   node record-runs.mjs            (re-record after changing the agent's script)
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { loadContract } from './lib/contract.mjs';
import { recordAll } from './lib/recorder.mjs';

export const FIXTURES_DIR = join(dirname(fileURLToPath(import.meta.url)), '../../web/src/model/fixtures');

const contract = await loadContract();
for (const [file, run] of Object.entries(recordAll(contract))) {
  writeFileSync(join(FIXTURES_DIR, file), `${JSON.stringify(run, null, 1)}\n`);
  console.log(`${file}: ${run.events.length} events`);
}
