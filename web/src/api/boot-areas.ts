// The contract areas the store's first connect calls. Imported first by the entry, so their
// chunks are on their way while the rest of the entry is still being evaluated. A chunk that
// fails here fails (and is fetched again by) its call.

/** Settles once the first screen's areas are there or failed. */
export const BOOT_AREAS: Promise<unknown> = Promise.allSettled([
  import('./contract/tasks'),
  import('./contract/approvals'),
  import('./contract/models'),
  import('./contract/repos'),
  import('./contract/system'),
  import('./contract/workers'),
]);
