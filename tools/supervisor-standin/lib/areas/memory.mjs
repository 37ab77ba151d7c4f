// Memory and how-tos: the profile and project books with agent proposals
// waiting for review, and learned how-tos whose text can be edited.
import { fail } from './fail.mjs';

function entry(id, about, project, text, state, source, at) {
  return { id, kind: 'fact', chatId: null, messageId: null, about, project, text, state, source, taskId: null, flags: [], createdAt: at, updatedAt: at };
}

function seed(world) {
  const at = world.now();
  return {
    entries: [
      entry('memory-1', 'user', null, 'Prefers small pull requests', 'active', 'user', at),
      entry('memory-2', 'project', 'web', 'Tests run with "npm test"', 'active', 'agent', at),
      entry('memory-3', 'project', 'web', 'The checkout page uses the old router', 'proposed', 'agent', at),
      entry('memory-4', 'project', 'api', 'Port 8080 is taken by the order service', 'proposed', 'auto', at),
    ],
    autoAccept: {},
    settings: { learn: true, shareWithCloud: false, shareWithDemo: false },
    howtos: [
      { slug: 'release-web', title: 'Release the storefront', description: 'Tag, build and deploy web', used: 3, lastUsed: at, createdAt: at,
        sourceChat: null, savedBy: 'vantrel', approved: true, stale: false,
        text: '# Release the storefront\n\n1. npm test\n2. git tag\n3. npm run deploy\n' },
      { slug: 'rotate-logs', title: 'Rotate the api logs', description: 'Keep a week of logs', used: 0, lastUsed: null, createdAt: at,
        sourceChat: null, savedBy: 'you', approved: false, stale: false, text: '# Rotate the api logs\n\nlogrotate -f api.conf\n' },
    ],
  };
}

function handlers({ world, data, now }) {
  const d = () => data('memory');
  const find = (id) => d().entries.find((e) => e.id === id) ?? (() => { throw fail.missing('memory', id); })();
  const howto = (slug) => d().howtos.find((h) => h.slug === slug) ?? (() => { throw fail.missing('how-to', slug); })();
  const book = () => {
    const projects = [...new Set(d().entries.filter((e) => e.about === 'project').map((e) => e.project))];
    const books = [{ about: 'user', project: null }, ...projects.map((project) => ({ about: 'project', project }))].map((b) => {
      const entries = d().entries.filter((e) => e.about === b.about && e.project === b.project && e.state !== 'rejected');
      return { ...b, entries, usedChars: entries.reduce((n, e) => n + e.text.length, 0), capChars: 2200, autoAccept: Boolean(d().autoAccept[b.project]) };
    });
    return { books, pending: d().entries.filter((e) => e.state === 'proposed') };
  };
  const withoutText = ({ text: _t, ...h }) => h;
  return {
    listMemory: book,
    addMemory: ({ body }) => {
      const e = { ...entry(world.nextId('memory'), body.about, body.about === 'project' ? body.project ?? null : null, body.text, 'active', 'user', now()),
        kind: body.kind ?? 'fact' };
      d().entries.push(e);
      world.changed();
      return e;
    },
    getMemorySettings: () => d().settings,
    updateMemorySettings: ({ body }) => {
      Object.assign(d().settings, body);
      world.changed();
      return d().settings;
    },
    setMemoryAutoAccept: ({ body }) => {
      d().autoAccept[body.project] = body.autoAccept;
      world.changed();
      return { ok: true };
    },
    updateMemory: ({ params, body }) => {
      const e = find(params.id);
      if (body.text !== undefined) e.text = body.text;
      if (body.state !== undefined) e.state = body.state;
      e.updatedAt = now();
      world.changed();
      return e;
    },
    deleteMemory: ({ params }) => {
      find(params.id);
      d().entries = d().entries.filter((e) => e.id !== params.id);
      world.changed();
      return { ok: true };
    },
    listHowtos: () => ({ howtos: d().howtos.map(withoutText), limit: 50 }),
    getHowto: ({ params }) => howto(params.slug),
    updateHowto: ({ params, body }) => {
      const h = howto(params.slug);
      h.text = body.text;
      h.savedBy = 'you';
      world.changed();
      return h;
    },
    deleteHowto: ({ params }) => {
      howto(params.slug);
      d().howtos = d().howtos.filter((h) => h.slug !== params.slug);
      world.changed();
      return { ok: true };
    },
  };
}

export default { name: 'memory', seed, handlers };
