// The frame's chrome: named workers to pause one by one, and in the demo world
// sandbox images whose download failed, with a retry that downloads for a while.
import { fail } from './fail.mjs';

const MB = 1_048_576;
const IMAGES_TOTAL = 120 * MB;
const IMAGES_STEP = 12 * MB;

const READY = { phase: 'ready', auto: true, version: 'standin-1', bytesDone: 0, bytesTotal: 0, detail: 'Images are ready',
  error: null, nextRetryAt: null, missing: [] };
const FAILED = { phase: 'failed', auto: true, version: null, bytesDone: 0, bytesTotal: 0, detail: 'The sandbox images are missing',
  error: 'Download failed: the image site did not answer within 30 s', nextRetryAt: null, missing: ['vantrel/sandbox', 'vantrel/gateway'] };

function worker(id, name, type, glyph, at, over = {}) {
  return { id, name, type, avatar: { glyph, color: null }, models: {}, projects: [], instructions: '', paused: false,
    createdAt: at, updatedAt: at, running: [], problem: null, ...over };
}

function seed(world, kind) {
  const at = world.now();
  if (kind !== 'demo') return { workers: [], types: [], images: READY };
  return {
    workers: [
      worker('ada', 'Ada', 'coder', 'A', at, { projects: ['web', 'api'], busy: true }),
      worker('bo', 'Bo', 'reviewer', 'B', at, { projects: ['web'] }),
    ],
    types: [{ id: 'coder', name: 'Coder' }, { id: 'reviewer', name: 'Reviewer' }],
    images: FAILED,
  };
}

function handlers({ world, agent, data, now }) {
  const d = () => data('chrome');
  // The busy worker runs whatever holds a worker slot right now.
  const shown = ({ busy, ...w }) => ({ ...w, running: busy ? agent.running().filter(Boolean) : [] });
  const find = (id) => d().workers.find((w) => w.id === id) ?? (() => { throw fail.missing('named worker', id); })();
  const setPaused = (id, paused) => {
    const w = find(id);
    w.paused = paused;
    w.updatedAt = now();
    world.changed();
    return shown(w);
  };
  return {
    pauseNamedWorker: ({ params }) => setPaused(params.worker, true),
    resumeNamedWorker: ({ params }) => setPaused(params.worker, false),
    // Each read of a download under way moves it on, so a page that polls sees it progress and finish.
    imageStatus: () => {
      const s = d().images;
      if (s.phase === 'downloading') {
        const done = Math.min(IMAGES_TOTAL, s.bytesDone + IMAGES_STEP);
        d().images = done >= IMAGES_TOTAL ? { ...READY } : { ...s, bytesDone: done };
        world.changed();
      }
      return d().images;
    },
    updateImages: () => {
      if (d().images.phase !== 'downloading') {
        d().images = { ...FAILED, phase: 'downloading', error: null, bytesDone: 0, bytesTotal: IMAGES_TOTAL,
          detail: 'Downloading the sandbox images' };
        world.changed();
      }
      return d().images;
    },
    setAutoImages: ({ body }) => {
      d().images = { ...d().images, auto: body.enabled };
      world.changed();
      return d().images;
    },
  };
}

export default { name: 'chrome', seed, handlers };
