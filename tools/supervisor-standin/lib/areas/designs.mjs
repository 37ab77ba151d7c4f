// Designs: two finished designs, and new ones (or edits) that work for a few
// beats and then come out ready with a self-contained HTML version (a form,
// buttons and an image from the web), PNG shots at each size and render
// checks. That page carries an inline script that writes a marker, so a viewer
// can tell whether it ran the page's scripts. Changes are refused while a
// design works.
import { deflateSync } from 'node:zlib';
import { newTask } from '../operations.mjs';
import { sha256 } from '../world.mjs';
import { fail } from './fail.mjs';

const DEVICES = [{ name: 'desktop', width: 1440, height: 900 }, { name: 'tablet', width: 834, height: 1112 }, { name: 'mobile', width: 390, height: 844 }];
const CANVASES = { 'og-image': [1200, 630], 'ad-landscape': [1200, 628], square: [1080, 1080], story: [1080, 1920], slide: [1280, 720] };
const canvas = (name) => ({ name, width: CANVASES[name][0], height: CANVASES[name][1] });
const KIND_SIZES = { graphic: ['og-image'], ad_creative: ['ad-landscape', 'square'], social_image: ['square', 'story'], slides: ['slide'] };
const sizesOf = (kind) => (KIND_SIZES[kind] ? KIND_SIZES[kind].map(canvas) : DEVICES);
const WORK_BEATS = 3;
const IMAGE_HOST = 'images.example.com';

export function designHtml(title, version) {
  return `<!doctype html>\n<html lang="en"><head><meta charset="utf-8"><title>${title}</title>\n`
    + '<style>body{font-family:sans-serif;margin:0;padding:48px;background:#f6f3ee;color:#1d1b18}h1{font-size:40px}'
    + '.hero{display:flex;gap:24px;align-items:center}.hero img{width:240px;height:160px;background:#ddd}'
    + '.plans{display:flex;gap:16px;margin:32px 0}.plan{flex:1;padding:16px;border:1px solid #ccc;border-radius:8px;background:#fff}'
    + 'form{display:flex;gap:8px}input{padding:8px}button{padding:8px 16px;background:#2f6f4f;color:#fff;border:0;border-radius:6px}</style></head>\n'
    + `<body><header class="hero"><div><h1>${title}</h1><p class="lead">Version ${version}, drawn by the stand-in.</p>`
    + '<button id="cta" class="primary">Get started</button> <button class="secondary">See the plans</button></div>'
    + `<img src="https://${IMAGE_HOST}/hero.jpg"></header>\n`
    + '<section class="plans"><div class="plan"><h2>Starter</h2><p>For one person.</p><button>Choose Starter</button></div>'
    + '<div class="plan"><h2>Team</h2><p>For a small team.</p><button>Choose Team</button></div></section>\n'
    + '<form action="https://forms.example.com/signup" method="post"><label>Email <input name="email" type="email"></label>'
    + '<button type="submit">Sign up</button></form>\n'
    + '<script>document.documentElement.dataset.standinDesignScript = "ran";</script>\n</body></html>\n';
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// A small picture of the page: a header band whose colour moves with the version, cards below.
export function shotPng(width, height, version) {
  const w = Math.max(1, Math.round(width / 4));
  const h = Math.max(1, Math.round(height / 4));
  const band = [[47, 111, 79], [124, 58, 237], [194, 65, 12], [3, 105, 161]][(version - 1) % 4];
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y += 1) {
    const row = y * (w * 3 + 1);
    for (let x = 0; x < w; x += 1) {
      const card = y > h * 0.45 && y < h * 0.75 && (x % Math.ceil(w / 3)) > w * 0.03;
      const [r, g, b] = y < h * 0.3 ? band : card ? [255, 255, 255] : [246, 243, 238];
      raw.set([r, g, b], row + 1 + x * 3);
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

function pngArtifact(world, design, name, png, description) {
  return world.addArtifact({ id: world.nextId('artifact'), taskId: design.taskId, stepId: null, kind: 'design', name, mediaType: 'image/png',
    sha256: sha256(png), size: png.length, createdAt: world.now(), description }, png).id;
}

function seed(world, kind) {
  const d = { designs: [], versions: [], comments: [], exports: [] };
  if (kind === 'empty') return d;
  for (const [title, kindOf, versions] of [['Storefront landing page', 'landing_page', 2], ['Spring sale ad', 'ad_creative', 1]]) {
    const task = world.addTask(newTask(world, { prompt: `Design: ${title}`, title }, { state: 'done' }));
    const design = { id: world.nextId('design'), title, kind: kindOf, brief: `A ${title.toLowerCase()}`, project: 'web', taskId: task.id,
      sizes: sizesOf(kindOf), network: false, status: 'ready', statusText: null, current: versions, versions, openComments: 0, thumbnail: null,
      createdAt: world.now(), updatedAt: world.now(), readyAt: null };
    d.designs.push(design);
      for (let v = 1; v <= versions; v += 1) d.versions.push(version(world, design, v, v === 1 ? 'generate' : 'edit', v === 1 ? design.brief : 'Bigger heading'));
  }
  d.comments.push({ id: 'comment-1', designId: d.designs[0].id, version: 2, target: null, text: 'The button could be green', author: 'owner',
    resolvedIn: null, resolved: false, createdAt: world.now() });
  d.designs[0].openComments = 1;
  return d;
}

function version(world, design, number, source, instruction, target = null) {
  const html = designHtml(design.title, number);
  const artifact = world.addArtifact({ id: world.nextId('artifact'), taskId: design.taskId, stepId: null, kind: 'design',
    name: `design-v${number}.html`, mediaType: 'text/html', sha256: sha256(html), size: Buffer.byteLength(html), createdAt: world.now(),
    description: `Version ${number} of ${design.title}` }, html);
  const shots = design.sizes.map((s) => ({ size: s.name, width: s.width, height: s.height,
    artifactId: pngArtifact(world, design, `design-v${number}-${s.name}.png`, shotPng(s.width, s.height, number), null) }));
  design.thumbnail = shots[0]?.artifactId ?? null;
  // The first draft has the problems a reviewer looks for; later ones only the image the sandbox would not load.
  const first = number === 1;
  const checks = { rendered: true, error: null,
    axe: first ? [{ id: 'image-alt', impact: 'serious', help: 'Images must have alternative text', nodes: 1, targets: ['.hero > img'] },
      { id: 'label', impact: null, help: 'Form elements should have a visible label', nodes: 1, targets: ['input[name="email"]', 'form'] }] : [],
    consoleErrors: first ? ["Uncaught TypeError: Cannot read properties of null (reading 'addEventListener')"] : [],
    blockedHosts: design.network ? [] : [IMAGE_HOST] };
  return { designId: design.id, number, source, instruction, target, parent: number > 1 ? number - 1 : null, model: 'local:qwen2.5-coder',
    htmlArtifactId: artifact.id, cropArtifactId: null, shots, checks,
    critique: number > 1 ? 'The hero reads well; the plans could use prices.' : null, critiqueNote: number > 1 ? null : 'No critique for a first draft.',
    note: null, pdfArtifactId: null, createdAt: world.now() };
}

// What the drafter read: the text given with the design, and the project's own tokens.
function systemOf(design) {
  if (design.system) return design.system;
  if (design.project !== 'web') return null;
  return { sources: ['web/src/styles/tokens.css'], tokens: ['--brand', '--ink', '--paper', '--radius', '--space-1', '--space-2', '--space-3', '--space-4', '--shadow'],
    fonts: ['Inter', 'JetBrains Mono'], components: ['Button', 'Card', 'Badge'], provided: false };
}

function handlers({ world, agent, data, now }) {
  const d = () => data('designs');
  const settle = (design) => {
    if (design.status !== 'working' || Date.now() < design.readyAt) return design;
    const number = d().versions.filter((v) => v.designId === design.id).length + 1;
    d().versions.push(version(world, design, number, design.pendingSource ?? 'generate', design.pendingInstruction ?? design.brief, design.pendingTarget ?? null));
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
  const reply = ({ readyAt: _r, pendingSource: _s, pendingInstruction: _i, pendingTarget: _t, system: _y, ...design }) => design;
  const work = (design, source, instruction, target = null) => {
    if (design.status === 'working') throw fail.conflict('The design is still working on its last change');
    Object.assign(design, { status: 'working', statusText: 'Drawing the page', readyAt: Date.now() + WORK_BEATS * agent.stepMs,
      pendingSource: source, pendingInstruction: instruction, pendingTarget: target, updatedAt: now() });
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
        taskId: task.id, sizes: body.sizes ?? sizesOf(body.kind ?? 'mockup'), network: body.network ?? false, status: 'ready', statusText: null, current: null,
        versions: 0, openComments: 0, thumbnail: null, createdAt: now(), updatedAt: now(), readyAt: null,
        system: body.designSystem ? { sources: [], tokens: ['--brand', '--ink', '--paper'], fonts: ['Inter'], components: [], provided: true } : null };
      d().designs.unshift(design);
      return work(design, 'generate', body.brief);
    },
    getDesign: ({ params }) => {
      const design = find(params.id);
      return { design: reply(design), versions: d().versions.filter((v) => v.designId === design.id).map(({ designId: _d, ...v }) => v),
        comments: d().comments.filter((c) => c.designId === design.id).map(({ designId: _d, ...c }) => c), designSystem: systemOf(design),
        exports: d().exports.filter((e) => e.designId === design.id).map(({ designId: _d, ...e }) => e) };
    },
    deleteDesign: ({ params }) => {
      find(params.id);
      d().designs = d().designs.filter((x) => x.id !== params.id);
      world.changed();
      return { deleted: true };
    },
    editDesign: ({ params, body }) => work(find(params.id), 'edit', body.instruction, body.target ?? null),
    revertDesign: ({ params }) => {
      const design = find(params.id);
      versionOf(design, params.version);
      return work(design, 'revert', `Back to version ${params.version}`);
    },
    compareDesign: ({ params, query }) => {
      const design = find(params.id);
      const a = versionOf(design, query.a);
      const b = versionOf(design, query.b);
      const size = query.size ?? design.sizes[0].name;
      const shotA = a.shots.find((s) => s.size === size);
      const shotB = b.shots.find((s) => s.size === size);
      if (!shotA || !shotB) return { a: a.number, b: b.number, size, changedPixels: null, ratio: null, diffArtifactId: null };
      const same = a.number === b.number;
      const ratio = same ? 0 : 0.3;
      const diffArtifactId = same ? null : pngArtifact(world, design, `compare-v${a.number}-v${b.number}-${size}.png`,
        shotPng(shotA.width, shotA.height, 2), `v${a.number} against v${b.number}`);
      return { a: a.number, b: b.number, size, changedPixels: Math.round(shotA.width * shotA.height * ratio), ratio, diffArtifactId };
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
