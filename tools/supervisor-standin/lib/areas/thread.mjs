// The `thread` world: one finished two-turn session whose records hold every
// kind of thing a transcript draws, so the thread can be looked at and tested
// against living data. `allowSite` (every world) lets a blocked host through
// and says so on the event stream, as the engine does.
import { newTask } from '../operations.mjs';

const MODEL = 'claude:sonnet';
const GATEWAY_ERROR = '[gateway] POST http://127.0.0.1:11434/v1/chat/completions returned 502: {"error":{"message":"the model server is restarting"}}';

/** A plain PDF with one line of text per page. */
export function samplePdf(pages) {
  const objects = ['<< /Type /Catalog /Pages 2 0 R >>', null, '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'];
  const kids = [];
  for (let i = 1; i <= pages; i += 1) {
    const text = `BT /F1 36 Tf 72 700 Td (Page ${i}) Tj ET`;
    objects.push(`<< /Length ${text.length} >>\nstream\n${text}\nendstream`);
    const content = objects.length;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents ${content} 0 R /Resources << /Font << /F1 3 0 R >> >> >>`);
    kids.push(`${objects.length} 0 R`);
  }
  objects[1] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

const FENCES = {
  ts: 'export const done: boolean = true; // the flag',
  js: 'const total = items.reduce((sum, i) => sum + i.price, 0);',
  tsx: 'export const Toggle = () => <button aria-pressed={on}>Dark</button>;',
  json: '{ "theme": "dark", "contrast": 4.5 }',
  css: '.toggle { color: var(--fg); }',
  html: '<p class="note">Saved &amp; done</p>',
  bash: 'npm test -- --run && echo "ok"',
  python: 'def total(items):\n    return sum(i.price for i in items)',
  go: 'func Total(items []Item) (sum int) { for _, i := range items { sum += i.Price }; return }',
  rust: 'fn total(items: &[Item]) -> u32 { items.iter().map(|i| i.price).sum() }',
  java: 'int total(List<Item> items) { return items.stream().mapToInt(Item::price).sum(); }',
  c: 'int total(const int *p, size_t n) { int s = 0; while (n--) s += *p++; return s; }',
  cpp: 'auto total = std::accumulate(v.begin(), v.end(), 0);',
  yaml: 'theme:\n  default: dark',
  sql: 'SELECT id, total FROM orders WHERE total > 100;',
  diff: '-export const done = false;\n+export const done = true;',
  markdown: '# Heading\n\n- a list item',
  xml: '<theme name="dark"/>',
};

export function walkthroughMarkdown() {
  const parts = ['# What changed', '', 'The flag is **on** now, and the `done` export says so. See [the docs](https://example.com/docs).', ''];
  for (const [language, code] of Object.entries(FENCES)) parts.push(`## ${language}`, '', `\`\`\`${language}`, code, '```', '');
  parts.push('## The flow', '', '```mermaid', 'graph TD', '  A[Toggle pressed] --> B{Dark?}', '  B -->|yes| C[Dark theme]', '  B -->|no| D[Light theme]', '```', '');
  parts.push('## A broken diagram', '', '```mermaid', 'graph TD', '  A[unclosed --> ', '```', '');
  return parts.join('\n');
}

const HTML_WITH_SCRIPT = '<!doctype html><html><body><h1>Theme preview</h1><p id="out">scripts off</p>'
  + '<script>document.getElementById("out").textContent = "scripts ran";</script></body></html>';

function bigDiff() {
  const lines = ['--- a/src/generated/tokens.ts', '+++ b/src/generated/tokens.ts', '@@ -1,1 +1,620 @@', '-export const tokens = {};'];
  for (let i = 0; i < 620; i++) lines.push(`+export const token${i} = '#${(i * 2654435761 % 0xffffff).toString(16).padStart(6, '0')}';`);
  lines.push('--- a/src/index.ts', '+++ b/src/index.ts', '@@ -1,2 +1,3 @@', ' // Add a dark mode toggle', '-export const done = false;', '+export const done = true;', '+export { tokens } from "./generated/tokens";');
  return `${lines.join('\n')}\n`;
}

const CHECKS = {
  passed: false,
  headline: '2 of 5 checks passed',
  results: [
    { name: 'lint', label: 'Lint', command: 'npm run lint', output: 'No problems found\n', durationMs: 900, exitCode: 0, passed: true, timedOut: false, outcome: 'passed', reason: null, firstError: null, missingTool: null, excerpt: [] },
    { name: 'test', label: 'Tests', command: 'npm test', output: 'FAIL src/theme.test.ts\n  expected "dark", got "light"\n', durationMs: 4200, exitCode: 1, passed: false, timedOut: false, outcome: 'failed', reason: 'A test failed', firstError: 'expected "dark", got "light"', missingTool: null, excerpt: ['FAIL src/theme.test.ts', '  expected "dark", got "light"'] },
    { name: 'e2e', label: 'Browser tests', command: 'npm run e2e', output: '', durationMs: 120000, exitCode: null, passed: false, timedOut: true, outcome: 'timed_out', reason: 'Ran past 120 s', firstError: null, missingTool: null, excerpt: [] },
    { name: 'types', label: 'Types', command: 'npm run typecheck', output: '', durationMs: 0, exitCode: null, passed: true, timedOut: false, outcome: 'skipped', reason: 'No TypeScript files changed', firstError: null, missingTool: null, excerpt: [] },
    { name: 'format', label: 'Format', command: 'prettier --check .', output: 'prettier: command not found\n', durationMs: 20, exitCode: 127, passed: false, timedOut: false, outcome: 'could_not_run', reason: 'prettier is not installed', firstError: null, missingTool: 'prettier', excerpt: [] },
  ],
};

/** Seeds the session; returns its two tasks. */
export function seedThreadWorld(world, agent) {
  const first = world.addTask(newTask(world, { prompt: 'Add a dark theme to the settings page', repo: 'web' }));
  const session = first.id;
  world.updateTask(first.id, { sessionId: session, turn: 1 });
  const tool = (taskId, stepId, turn, id, name, args, ok, preview) => {
    agent.progress(taskId, stepId, { type: 'tool_call', turn, id, name, args: JSON.stringify(args) });
    agent.progress(taskId, stepId, { type: 'tool_result', turn, id, name, ok, preview });
  };

  // Turn 1: plan, code with every tool item and a sub-agent, checks of every outcome, a failure.
  world.setState(first.id, 'in_progress', null);
  const plan = agent.startStep(first.id, 'agent', 'planner');
  agent.progress(first.id, plan.id, { type: 'started', model: MODEL, maxTurns: 20 });
  agent.progress(first.id, plan.id, { type: 'thinking', turn: 1, text: 'The settings page has no theme control yet; a toggle and a stored choice will do.', done: true, durationMs: 4200 });
  agent.report(first.id, plan.id, 'plan', 'plan.json', 'plan', {
    goal: 'A dark mode toggle on the settings page', approach: 'Add a toggle bound to a stored theme, and tokens for both themes.',
    files: ['src/settings/ThemeToggle.tsx', 'src/generated/tokens.ts'], acceptanceChecks: ['npm test'], outOfScope: ['A system theme follower'], risks: ['Contrast in dark mode'],
  }, 'The plan');
  agent.finishStepId(plan.id, 'succeeded', null, { inputTokens: 3000, outputTokens: 400 });

  const code = agent.startStep(first.id, 'agent', 'coder');
  agent.progress(first.id, code.id, { type: 'started', model: MODEL, maxTurns: 20 });
  agent.progress(first.id, code.id, { type: 'assistant', turn: 1, text: 'I will add the toggle, then its tokens, then test it.' });
  tool(first.id, code.id, 1, 'c1', 'TodoWrite', { todos: [{ content: 'Add the toggle', status: 'completed' }, { content: 'Add tokens', status: 'in_progress' }, { content: 'Test', status: 'pending' }] }, true, 'Todos updated');
  tool(first.id, code.id, 1, 'c2', 'Read', { path: 'src/settings/SettingsPage.tsx' }, true, 'export function SettingsPage() {}\n');
  tool(first.id, code.id, 1, 'c3', 'Edit', { path: 'src/index.ts', old_string: 'export const done = false;', new_string: 'export const done = true;' }, true, 'Edited src/index.ts');
  tool(first.id, code.id, 1, 'c4', 'Bash', { command: 'npm test' }, false, 'FAIL src/theme.test.ts\n  expected "dark", got "light"');
  tool(first.id, code.id, 1, 'c5', 'Grep', { pattern: 'theme', path: 'src' }, true, 'src/theme.ts:1:export const theme = "light";');
  tool(first.id, code.id, 1, 'c6', 'WebFetch', { url: 'https://example.com/contrast' }, true, 'WCAG contrast ratios');
  // A sub-agent through the Agent tool.
  agent.progress(first.id, code.id, { type: 'tool_call', turn: 1, id: 'c7', name: 'Agent', args: JSON.stringify({ description: 'Check the contrast of both themes', prompt: 'Measure the contrast of the toggle label in both themes.' }) });
  const sub = agent.startStep(first.id, 'agent', 'tester', code.id);
  agent.progress(first.id, sub.id, { type: 'started', model: 'claude:haiku', maxTurns: 8 });
  agent.progress(first.id, sub.id, { type: 'assistant', turn: 1, text: 'The label has a contrast of 4.4:1 in dark mode.', parent: 'c7' });
  agent.finishStepId(sub.id, 'succeeded', null, { inputTokens: 800, outputTokens: 90 });
  agent.progress(first.id, code.id, { type: 'tool_result', turn: 1, id: 'c7', name: 'Agent', ok: true, preview: 'The label has a contrast of 4.4:1 in dark mode.' });
  agent.progress(first.id, code.id, { type: 'usage', turn: 1, inputTokens: 9000, outputTokens: 1100 });
  // A host the sandbox refused, and a gateway error on the way to the model.
  world.emit('egress.decision', { record: { id: 1, at: world.now(), taskId: first.id, method: 'GET', host: 'registry.npmjs.org', port: 443, allowed: false, reason: 'host not in allowlist' } });
  world.emit('egress.decision', { record: { id: 2, at: world.now(), taskId: first.id, method: 'GET', host: '192.168.1.20', port: 8080, allowed: false, reason: 'resolves to a private or reserved address' } });
  agent.progress(first.id, code.id, { type: 'assistant', turn: 2, text: 'I changed the flag and added the tokens. Here is how it fits together:\n\n```ts\nexport const done = true;\n```' });
  agent.progress(first.id, code.id, { type: 'finished', status: 'error', summary: 'The model gateway failed', turns: 2, usage: { inputTokens: 9000, outputTokens: 1100 }, costUsd: 0.12, error: GATEWAY_ERROR });
  agent.finishStepId(code.id, 'failed', GATEWAY_ERROR, { inputTokens: 9000, outputTokens: 1100, costUsd: 0.12 });
  const diff = bigDiff();
  agent.artifact(first.id, code.id, 'diff', 'changes.diff', 'text/x-diff', diff, 'The change the agent made');
  const gates = agent.startStep(first.id, 'gates', null, null, null);
  agent.report(first.id, gates.id, 'gates', 'checks.json', 'gates', CHECKS, CHECKS.headline);
  agent.finishStepId(gates.id, 'failed', CHECKS.headline);
  world.setState(first.id, 'failed', 'The model gateway failed: turn it off in Settings › Models › Endpoints, or try again');

  // Turn 2: a reply with a walkthrough in every fence language, a PDF and an HTML page.
  const second = world.addTask(newTask(world, { prompt: 'Try again, and write up what changed', repo: 'web' }, { sessionId: session, turn: 2 }));
  world.setState(second.id, 'in_progress', null);
  const again = agent.startStep(second.id, 'agent', 'coder');
  agent.progress(second.id, again.id, { type: 'started', model: MODEL, maxTurns: 20 });
  agent.progress(second.id, again.id, { type: 'thinking', turn: 1, text: 'The failing test expects the stored theme to be read at start.', done: true, durationMs: 2100 });
  tool(second.id, again.id, 1, 'd1', 'Write', { path: 'docs/walkthrough.md', content: '# What changed' }, true, 'Wrote docs/walkthrough.md');
  agent.progress(second.id, again.id, { type: 'assistant', turn: 2, text: 'The toggle now reads the stored theme at start, and **docs/walkthrough.md** says what changed:\n\n```ts\nexport const theme = stored() ?? "light";\n```' });
  agent.progress(second.id, again.id, { type: 'usage', turn: 2, inputTokens: 5000, outputTokens: 900 });
  agent.progress(second.id, again.id, { type: 'finished', status: 'completed', summary: 'Done: the toggle, its tokens and a walkthrough', turns: 2, usage: { inputTokens: 5000, outputTokens: 900 }, costUsd: 0.08 });
  agent.finishStepId(again.id, 'succeeded', null, { inputTokens: 5000, outputTokens: 900, costUsd: 0.08 });
  agent.artifact(second.id, null, 'walkthrough', 'walkthrough.md', 'text/markdown', walkthroughMarkdown(), 'What changed, explained');
  agent.artifact(second.id, again.id, 'deliverable', 'docs/contrast-report.pdf', 'application/pdf', samplePdf(61), 'The contrast report');
  agent.artifact(second.id, again.id, 'deliverable', 'preview/theme.html', 'text/html', HTML_WITH_SCRIPT, 'A preview of the theme');
  const ok = { ...CHECKS, passed: true, headline: '2 checks passed', results: CHECKS.results.slice(0, 2).map((r) => ({ ...r, passed: true, outcome: 'passed', exitCode: 0, firstError: null, reason: null, excerpt: [], output: 'ok\n' })) };
  const gates2 = agent.startStep(second.id, 'gates', null, null, null);
  agent.report(second.id, gates2.id, 'gates', 'checks.json', 'gates', ok, ok.headline);
  agent.finishStepId(gates2.id, 'succeeded');
  world.setState(second.id, 'done', null);
  return [world.task(first.id), world.task(second.id)];
}

export default {
  name: 'thread',
  seed: () => ({ allowed: [] }),
  handlers(ctx) {
    return {
      allowSite: ({ params, body }) => {
        const task = ctx.world.task(params?.id);
        const data = ctx.data('thread');
        if (body?.host && !data.allowed.includes(body.host)) data.allowed.push(body.host);
        const [host, port] = String(body?.host ?? '').split(':');
        ctx.emit('egress.decision', {
          record: { id: data.allowed.length + 1000, at: ctx.now(), taskId: task?.id ?? params?.id ?? null, method: 'GET', host, port: Number(port) || 443, allowed: true, reason: body?.remember ? 'allowed_for_project' : 'allowed_once' },
        });
        return { repo: task?.repo ?? '', push: { rule: 'ask', projectRule: null, what: 'branch', remote: null, hosted: false }, sites: [...data.allowed], configuredSites: [], folders: [] };
      },
    };
  },
};
