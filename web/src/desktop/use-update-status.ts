import { useSyncExternalStore } from 'react';

import { update_status_store, type UpdateStatusStore, type UpdateView } from './update-status';

/** The page's update state; subscribing starts the polling, the last view leaving stops it. */
export function useUpdateStatus(store: UpdateStatusStore = update_status_store): UpdateView {
  return useSyncExternalStore(store.subscribe, store.getView, store.getView);
}
