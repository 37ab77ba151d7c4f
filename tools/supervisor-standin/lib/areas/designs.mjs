// Designs: two finished designs, and new ones (or edits) that work for a few
// beats and then come out ready with a self-contained HTML version. That page
// carries an inline script that writes a marker, so a viewer can tell whether
// it ran the page's scripts. Changes are refused while a design works.
import { newTask } from '../operations.mjs';
import { sha256 } from '../world.mjs';
import { fail } from './fail.mjs';

const SIZES = [{ name: 'desktop', width: 1280, height: 800 }, { name: 'phone', width: 390, height: 844 }];
const WORK_BEATS = 3;

export function designHtml(title, version) {
  return `<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>${title}</title>\n`
    + '<style>body{font-family:sans-serif;margin:0;padding:48px;background:#f6f3ee}h1{font-size:40px}</style></head>\n'
    + `<body><h1>${title}</h1><p>Version ${version}, drawn by the stand-in.</p><button>Get started</button>\n`
    + '<script>document.documentElement.dataset.standinDesignScript = "ran";</script>\n</body></html>\n';
}

function seed(world, kind) {
  const d = { designs: [], versions: [], comments: [], exports: [] };
  if (kind === 'empty') return d;
  for (const [title, kindOf, versions] of [['Storefront landing page', 'landing_page', 2], ['Spring sale ad', 'ad_creative', 1]]) {
    const task = world.addTask(newTask(world, { prompt: `Design: ${title}`, title }, { state: 'done' }));
    const design = { id: world.nextId('design'), title, kind: kindOf, brief: `A ${title.toLowerCase()}`, project: 'web', taskId: task.id,
      sizes: SIZES, network: false, status: 'ready', statusText: null, current: versions, versions, openComments: 0, thumbnail: null,
      createdAt: world.now(), updatedAt: world.now(), readyAt: null };
    d.designs.push(design);
    for (let v = 1; v <= versions; v += 1) d.versions.push(version(world, design, v, v === 1 ? 'generate' : 'edit', v === 1 ? design.brief : 'Bigger heading'));
  }
  d.comments.push({ id: 'comment-1', designId: d.designs[0].id, version: 2, target: null, text: 'The button could be green', author: 'owner',
    resolvedIn: null, resolved: false, createdAt: world.now() });
  d.designs[0].openComments = 1;
  return d;
}

function version(world, design, number, source, instruction) {
  const html = designHtml(design.title, number);
  const artifact = world.addArtifact({ id: world.nextId('artifact'), taskId: design.taskId, stepId: null, kind: 'design',
    name: `design-v${number}.html`, mediaType: 'text/html', sha256: sha256(html), size: Buffer.byteLength(html), createdAt: world.now(),
    description: `Version ${number} of ${design.title}` }, html);
  return { designId: design.id, number, source, instruction, target: null, parent: number > 1 ? number - 1 : null, model: 'local:qwen2.5-coder',
    htmlArtifactId: artifact.id, cropArtifactId: null,
    shots: [], checks: { rendered: true, error: null, axe: [], consoleErrors: [], blockedHosts: [] },
    critique: null, critiqueNote: null, note: null, pdfArtifactId: null, createdAt: world.now() };
}

function handlers({ world, agent, data, now }) {
  const d = () => data('designs');
  const settle = (design) => {
    if (design.status !== 'working' || Date.now() < design.readyAt) return design;
    const number = d().versions.filter((v) => v.designId === design.id).length + 1;
    d().versions.push(version(world, design, number, design.pendingSource ?? 'generate', design.pendingInstruction ?? design.brief));
    Object.assign(design, { status: 'ready', statusText: null, current: number, versions: number, updatedAt: now(), readyAt: null });
    world.setState(design.taskId, 'done', null);
    world.changed();
    return design;
  };
  const find = (id) => {
    const design = d().designs.find((x) => x.id === id);
    if (!design) throw fail.missing('design', id);
    return settle(design);
  };
  const reply = ({ readyAt: _r, pendingSource: _s, pendingInstruction: _i, ...design }) => design;
  const work = (design, source, instruction) => {
    if (design.status === 'working') throw fail.conflict('The design is still working on its last change');
    Object.assign(design, { status: 'working', statusText: 'Drawing the page', readyAt: Date.now() + WORK_BEATS * agent.stepMs,
      pendingSource: source, pendingInstruction: instruction, updatedAt: now() });
    if (world.task(design.taskId)?.state === 'done') world.data.tasks.find((t) => t.id === design.taskId).state = 'in_progress';
    world.changed();
    return reply(design);
  };
  const versionOf = (design, number) => {
    const v = d().versions.find((x) => x.designId === design.id && x.number === Number(number));
    if (!v) throw fail.missing('version', number);
    return v;
  };
  return {
    listDesigns: () => ({ designs: d().designs.map((x) => reply(settle(x))) }),
    createDesign: ({ body }) => {
      const title = body.title ?? body.brief.split('\n')[0].slice(0, 80);
      const task = world.addTask(newTask(world, { prompt: `Design: ${body.brief}`, title }, { state: 'in_progress' }));
      const design = { id: world.nextId('design'), title, kind: body.kind ?? 'mockup', brief: body.brief, project: body.project ?? null,
        taskId: task.id, sizes: body.sizes ?? SIZES, network: body.network ?? false, status: 'ready', statusText: null, current: null,
        versions: 0, openComments: 0, thumbnail: null, createdAt: now(), updatedAt: now(), readyAt: null };
      d().designs.unshift(design);
      return work(design, 'generate', body.brief);
    },
    getDesign: ({ params }) => {
      const design = find(params.id);
      return { design: reply(design), versions: d().versions.filter((v) => v.designId === design.id).map(({ designId: _d, ...v }) => v),
        comments: d().comments.filter((c) => c.designId === design.id).map(({ designId: _d, ...c }) => c), designSystem: null,
        exports: d().exports.filter((e) => e.designId === design.id).map(({ designId: _d, ...e }) => e) };
    },
    deleteDesign: ({ params }) => {
      find(params.id);
      d().designs = d().designs.filter((x) => x.id !== params.id);
      world.changed();
      return { deleted: true };
    },
    editDesign: ({ params, body }) => work(find(params.id), 'edit', body.instruction),
    revertDesign: ({ params }) => {
      const design = find(params.id);
      versionOf(design, params.version);
      return work(design, 'revert', `Back to version ${params.version}`);
    },
    compareDesign: ({ params, query }) => {
      const design = find(params.id);
      versionOf(design, query.a);
      versionOf(design, query.b);
      return { a: query.a, b: query.b, size: query.size ?? design.sizes[0].name, changedPixels: query.a === query.b ? 0 : 5120,
        ratio: query.a === query.b ? 0 : 0.005, diffArtifactId: null };
    },
    designPdf: ({ params }) => {
      const design = find(params.id);
      const v = versionOf(design, params.version);
      if (!v.pdfArtifactId) {
        const pdf = '%PDF-1.4\n% stand-in\n';
        v.pdfArtifactId = world.addArtifact({ id: world.nextId('artifact'), taskId: design.taskId, stepId: null, kind: 'design',
          name: `design-v${v.number}.pdf`, mediaType: 'application/pdf', sha256: sha256(pdf), size: pdf.length, createdAt: now(),
          description: null }, pdf).id;
      }
      return { artifactId: v.pdfArtifactId };
    },
    addDesignComment: ({ params, body }) => {
      const design = find(params.id);
      const c = { id: world.nextId('comment'), designId: design.id, version: body.version ?? design.current ?? 1, target: body.target ?? null,
        text: body.text, author: 'owner', resolvedIn: null, resolved: false, createdAt: now() };
      d().comments.push(c);
      design.openComments += 1;
      world.changed();
      return c;
    },
    updateDesignComment: ({ params, body }) => {
      const design = find(params.id);
      const c = d().comments.find((x) => x.id === params.commentId && x.designId === design.id);
      if (!c) throw fail.missing('comment', params.commentId);
      if (c.resolved !== body.resolved) design.openComments += body.resolved ? -1 : 1;
      c.resolved = body.resolved;
      world.changed();
      return c;
    },
    deleteDesignComment: ({ params }) => {
      const design = find(params.id);
      const c = d().comments.find((x) => x.id === params.commentId && x.designId === design.id);
      if (!c) throw fail.missing('comment', params.commentId);
      if (!c.resolved) design.openComments -= 1;
      d().comments = d().comments.filter((x) => x !== c);
      world.changed();
      return { deleted: true };
    },
    applyDesignComments: ({ params }) => {
      const design = find(params.id);
      if (design.status === 'working') throw fail.conflict('The design is still working on its last change');
      const open = d().comments.filter((c) => c.designId === design.id && !c.resolved);
      if (open.length === 0) throw fail.invalid('No open comments to apply');
      const reply = work(design, 'comments', open.map((c) => c.text).join('\n'));
      for (const c of open) Object.assign(c, { resolved: true, resolvedIn: (design.current ?? 0) + 1 });
      design.openComments = 0;
      return { ...reply, openComments: 0 };
    },
    exportDesign: ({ params, body }) => {
      const design = find(params.id);
      if (design.status === 'working') throw fail.conflict('The design is still working on its last change');
      const task = world.addTask(newTask(world, { prompt: `Build the design "${design.title}" (${body.as ?? 'html'}) into ${body.project ?? design.project ?? 'the repo'}`,
        repo: body.project ?? design.project ?? '' }));
      agent.start(task);
      d().exports.push({ designId: design.id, kind: body.kind, version: body.version ?? design.current ?? 1, taskId: task.id, createdAt: now() });
      world.changed();
      return task;
    },
  };
}

export default { name: 'designs', seed, handlers };
