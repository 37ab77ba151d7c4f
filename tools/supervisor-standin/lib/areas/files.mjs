// Task files of the demo world for the file views: one task whose files are
// of every kind the viewer shows (Markdown with a relative image, a folder
// with an index page, an SVG, a PDF, a table, JSON rows, a diagram, a
// script), a text with three versions, and changes in the repo including a
// deleted file. The core lists these in place of a task's plain artifacts;
// copying is answered here.
import { createHash } from 'node:crypto';
import { deflateSync } from 'node:zlib';
import { newTask } from '../operations.mjs';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([head, body, crc]);
}
/** A bar chart as a small PNG: one bar per value, on a light ground. */
function chartPng(values, width = 120, height = 60) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = [];
  const bar = Math.floor(width / values.length);
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x += 1) {
      const v = values[Math.min(values.length - 1, Math.floor(x / bar))];
      const on = height - y <= v && x % bar < bar - 4;
      row.set(on ? [52, 120, 246] : [244, 244, 248], 1 + x * 3);
    }
    rows.push(row);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

const NOTES = `# Launch notes

The new checkout ships on Monday. Sign-ups per day since the beta:

![Sign-ups per day](img/signups.png)

| Week | Sign-ups |
| ---- | -------- |
| 1    | 120      |
| 2    | 310      |

An image from outside the task's files does not load: ![outside](../../outside.png)
`;

const INDEX = `<!doctype html>
<html><head><title>Launch page</title><style>body{font-family:sans-serif;margin:2rem;color:#223}h1{color:#3478f6}</style></head>
<body><h1>The new checkout</h1><p id="js">Scripts are off.</p>
<script>document.getElementById('js').textContent = 'Scripts ran inside the frame.';</script></body></html>
`;

const PRICES = '\uFEFFplan,price,note\r\nStarter,9,"cheap, cheerful"\r\nTeam,29,"says ""best value"""\r\nEnterprise,,ask us\r\n';
const PEOPLE = `${JSON.stringify([{ name: 'Ada', role: 'owner', active: true }, { name: 'Lin', role: 'design', active: false, since: 2024 }], null, 2)}\n`;
const FLOW = 'graph TD\n  Cart --> Checkout\n  Checkout --> Paid\n';
const SCRIPT = '#!/bin/sh\necho "deploying the launch page"\n';
const CHANGELOG = [
  'Changes\n\n- New checkout\n',
  'Changes\n\n- New checkout\n- Postcode field labelled\n',
  'Changes\n\n- New checkout with saved cards\n- Postcode field labelled\n- Faster pay button\n',
];
const APP = "export const checkout = () => 'new';\n";
const LOGO = '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96"><rect width="96" height="96" rx="18" fill="#3478f6"/><path d="M24 52l16 16 32-40" stroke="#fff" stroke-width="10" fill="none"/></svg>\n';

/** A one-page PDF with a line of text, its cross-reference offsets counted. */
function reportPdf() {
  const text = 'BT /F1 24 Tf 72 720 Td (Launch report: 310 sign-ups in week 2) Tj ET';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${text.length} >>\nstream\n${text}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

// [origin, path, mediaType, versions' contents (none: no content), status, description, note]
const FILES = [
  ['delivered', 'notes/launch.md', 'text/markdown', [NOTES], 'added', 'The launch notes, with the sign-up chart', null],
  ['delivered', 'notes/img/signups.png', 'image/png', [chartPng([14, 30, 52, 44])], 'added', null, null],
  ['delivered', 'site/index.html', 'text/html', [INDEX], 'added', null, null],
  ['delivered', 'site/style.css', 'text/css', ['h1 { color: #3478f6; }\n'], 'added', null, null],
  ['delivered', 'data/prices.csv', 'text/csv', [PRICES], 'added', 'Plans and prices', null],
  ['delivered', 'data/people.json', 'application/json', [PEOPLE], 'added', null, null],
  ['delivered', 'flow.mmd', 'text/plain', [FLOW], 'added', 'How a cart becomes a payment', null],
  ['delivered', 'brand/logo.svg', 'image/svg+xml', [LOGO], 'added', null, null],
  ['delivered', 'report.pdf', 'application/pdf', [reportPdf()], 'added', 'The launch report', null],
  ['delivered', 'deploy.sh', 'text/x-shellscript', [SCRIPT], 'added', 'The deploy script', null],
  ['delivered', 'CHANGES.txt', 'text/plain', CHANGELOG, 'modified', 'What changed for users', null],
  ['changed', 'src/checkout.ts', 'text/typescript', [APP], 'modified', null, null],
  ['changed', 'src/old-cart.ts', 'text/typescript', [], 'deleted', null, null],
  ['changed', 'assets/big.bin', 'application/octet-stream', [], 'added', null, 'over the size the engine keeps'],
];

export const FILES_TASK_TITLE = 'Write the launch notes and page';

function seed(world, kind) {
  if (kind !== 'demo') return { tasks: {} };
  const task = world.addTask(newTask(world, { prompt: FILES_TASK_TITLE, repo: 'web' }));
  world.setState(task.id, 'done', null);
  const files = FILES.map(([origin, path, mediaType, contents, status, description, note]) => {
    const versions = contents.map((content, i) => {
      const bytes = Buffer.from(content);
      const artifact = world.addArtifact({
        id: world.nextId('artifact'), taskId: task.id, stepId: null, kind: origin === 'delivered' ? 'deliverable' : 'change',
        name: path, mediaType, sha256: sha256(bytes), size: bytes.length, createdAt: world.now(), description: description ?? null,
      }, bytes);
      return { version: i + 1, artifactId: artifact.id, size: bytes.length, sha256: artifact.sha256, description: description ?? null,
        createdAt: artifact.createdAt };
    });
    return { origin, path, mediaType, status, description, note, versions };
  });
  return { tasks: { [task.id]: files } };
}

/** The task's files when this area seeded them, else null. */
export function seededTaskFiles(world, taskId) {
  const files = world.data.areas?.files?.tasks?.[taskId];
  if (!files) return null;
  return files.map((f) => {
    const last = f.versions.at(-1);
    return {
      path: f.path, origin: f.origin, status: f.status, renamedFrom: null, artifactId: last?.artifactId ?? null, mediaType: f.mediaType,
      size: last?.size ?? 0, description: f.description ?? null, version: f.versions.length || 1, versions: f.versions.length || 1,
      updatedAt: last?.createdAt ?? world.now(), note: f.note ?? null,
    };
  });
}

/** One seeded file's versions, oldest first; null when the task is not seeded here. */
export function seededFileVersions(world, taskId, origin, path) {
  const files = world.data.areas?.files?.tasks?.[taskId];
  if (!files) return null;
  return files.find((f) => f.path === path && (!origin || f.origin === origin))?.versions ?? null;
}

function handlers(ctx) {
  return {
    copyTaskFiles: ({ params, body }) => {
      const files = seededTaskFiles(ctx.world, params.id) ?? [];
      // The user's checkout already holds the files the task modified.
      const overwrites = body.paths.filter((p) => files.some((f) => f.path === p && f.origin === body.origin && f.status === 'modified'));
      const copyable = body.paths.filter((p) => files.some((f) => f.path === p && f.origin === body.origin && f.artifactId));
      if (body.preview || !body.confirmed) return { approval: null, overwrites, copied: 0 };
      ctx.data('files').copied = [...(ctx.data('files').copied ?? []), ...copyable];
      return { approval: null, overwrites, copied: copyable.length };
    },
  };
}

export default { name: 'files', seed, handlers };
