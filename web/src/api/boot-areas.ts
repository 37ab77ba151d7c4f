// The contract areas the store's first connect calls. Imported first by the entry, so their
// chunks are on their way while the rest of the entry is still being evaluated. A chunk that
// fails here fails (and is fetched again by) its call.
import { approvals_area } from './methods/approvals';
import { models_area } from './methods/models';
import { repos_area } from './methods/repos';
import { system_area } from './methods/system';
import { tasks_area } from './methods/tasks';
import { workers_area } from './methods/workers';

/**
 * Settles once the first screen's areas are there or failed. Loaded through the areas the calls
 * use, so a call made after this goes out at once, in the order it was made.
 */
export const BOOT_AREAS: Promise<unknown> = Promise.allSettled([
  tasks_area.listTasks.load(),
  approvals_area.listApprovals.load(),
  models_area.listEndpoints.load(),
  repos_area.listRepos.load(),
  system_area.getKillSwitch.load(),
  workers_area.listWorkers.load(),
]);
