// A test page's script: the web application's own client and store, started
// as the boot starts them, with a small handle for the browser tests. The
// connection comes from __VANTREL_CONNECTION__ (direct mode) or the page's
// origin (shell mode), exactly as in the application.
import { make_api_client } from '../../src/api';
import { VantrelStore } from '../../src/store/store';

const store = new VantrelStore(make_api_client(), {
  retryMs: 150,
  maxRetryMs: 5000,
  unreachableMessage: 'Cannot reach the Vantrel dev server',
});

// Every status the store went through, so a test sees a short offline spell too.
const statuses: string[] = [];
// Tasks whose streamed reply text the store held before events covered it.
const liveSeen = new Set<string>();
const root = document.documentElement;
store.subscribe(() => {
  const { status, streaming, live } = store.getState();
  for (const id of Object.keys(live)) liveSeen.add(id);
  if (statuses[statuses.length - 1] !== status) statuses.push(status);
  root.dataset.vantrelStore = status;
  root.dataset.vantrelStream = streaming ? 'open' : 'closed';
});

(window as unknown as { __storeProbe: unknown }).__storeProbe = {
  store,
  statuses,
  // A plain copy of the parts the tests read.
  snapshot() {
    const s = store.getState();
    return {
      status: s.status,
      error: s.error,
      streaming: s.streaming,
      tasks: s.tasks.map((t) => ({ id: t.id, state: t.state, title: t.title })),
      approvals: s.approvals.map((a) => ({ id: a.id, taskId: a.taskId, status: a.status })),
      repos: s.repos,
      endpoints: s.endpoints.map((e) => e.name),
      preset: s.preset,
      killSwitch: s.killSwitch,
      events: Object.fromEntries(Object.entries(s.events).map(([id, list]) => [id, list.map((e) => ({ seq: e.seq, type: e.type }))])),
      liveSeen: [...liveSeen],
    };
  },
};
store.start();
root.dataset.vantrelProbe = 'started';
