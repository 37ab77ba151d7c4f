import { act, fireEvent, render, screen } from '@testing-library/react';
import { useRef, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { artifact, step, task } from '../../model/fixtures';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { BlockItem } from './block-item';
import { follow_scroll, scroll_to_step, useFollowScroll } from './follow-scroll';
import { ThreadActionsProvider } from './slots';
import {
  delegation_text,
  delivered_name,
  fold_artifacts,
  is_bookkeeping,
  is_todo_tool,
  outcome_text,
  rewrite_gateway_error,
  thinking_header,
} from './texts';
import { turn_rows } from './turn-view';

const AT = '2025-01-01T10:00:00.000Z';
const T = task({ id: 't1' });

describe('gateway errors', () => {
  it.each([
    ['[gateway] POST https://api.example/v1/chat returned 429: {"error":"slow down"}', 'The model server answered 429: slow down'],
    ['  [gateway] POST http://x/y returned 500: {"error":{"message":"boom"}}  ', 'The model server answered 500: boom'],
    ['[gateway] GET http://x returned 404: {"message":"no such model"}', 'The model server answered 404: no such model'],
    ['[gateway] GET http://x returned 404: {"detail":"no"}', '[gateway] GET http://x returned 404: {"detail":"no"}'],
    ['[gateway] GET http://x returned 5000: {"error":"x"}', '[gateway] GET http://x returned 5000: {"error":"x"}'],
    ['[gateway] GET http://x returned 502: not json', '[gateway] GET http://x returned 502: not json'],
    ['disk full', 'disk full'],
  ])('%s', (text, shown) => {
    expect(rewrite_gateway_error(text)).toBe(shown);
  });
});

const b = <K extends ThreadBlock['kind']>(kind: K, extra: Omit<BlockOf<K>, 'kind' | 'key' | 'at'> & { key?: string }): ThreadBlock =>
  ({ kind, key: extra.key ?? `${kind}-${Math.random()}`, at: AT, ...extra }) as unknown as ThreadBlock;
const call = (name: string, args = '{}', id = 'c1') => ({ type: 'tool_call' as const, turn: 1, id, name, args });

describe('quiet mode', () => {
  const steps = new Map([
    ['tri', { kind: 'triage' as const }],
    ['ag', { kind: 'agent' as const }],
  ]);
  it.each([
    ['a note', b('note', { text: 'compacted' }), true],
    ['a state change', b('state', { from: null, to: 'in_progress', reason: null, general: false }), true],
    ['a failure', b('state', { from: null, to: 'failed', reason: 'x', general: false }), false],
    ['a cancel', b('state', { from: null, to: 'cancelled', reason: null, general: false }), false],
    ['a triage step', b('step', { step: step({ id: 'tri', kind: 'triage' }), maxTurns: null, live: { inputTokens: 0, outputTokens: 0 } }), true],
    ['an agent step', b('step', { step: step({ id: 'ag' }), maxTurns: null, live: { inputTokens: 0, outputTokens: 0 } }), false],
    ['a tool call of triage', b('tool', { stepId: 'tri', call: call('Read'), result: null }), true],
    ['a tool call of the agent', b('tool', { stepId: 'ag', call: call('Read'), result: null }), false],
    ['a checkpoint file', b('artifact', { artifact: artifact({ id: 'a', kind: 'checkpoint' }) }), true],
    ['a file made by triage', b('artifact', { artifact: artifact({ id: 'a', kind: 'plan', stepId: 'tri' }) }), true],
    ['a report file', b('artifact', { artifact: artifact({ id: 'a', kind: 'plan', stepId: 'ag' }) }), false],
    ['the prompt', b('prompt', { task: T }), false],
    ['an approval, even of triage', b('approval', { stepId: 'tri', approval: {} as never }), false],
    ['a diff', b('diff', { stepId: 'tri', artifact: artifact({ id: 'd', kind: 'diff' }) }), false],
  ])('%s', (_name, block, hidden) => {
    expect(is_bookkeeping(block, steps)).toBe(hidden);
  });
});

describe('grouping', () => {
  const file = (id: string, kind = 'log', depth?: number) => b('artifact', { key: id, artifact: artifact({ id, kind: kind as never }), ...(depth ? { depth } : {}) });
  const shape = (rows: ReturnType<typeof fold_artifacts>) => rows.map((r) => (r.kind === 'files' ? `files(${r.blocks.length})` : r.block.key));

  it.each([
    ['a single file stays', [file('a')], ['a']],
    ['a run folds at its first', [file('a'), file('b'), file('c')], ['files(3)']],
    ['a plan breaks the run', [file('a'), file('p', 'plan'), file('b')], ['a', 'p', 'b']],
    ['nested files stay', [file('a'), file('n', 'log', 1)], ['a', 'n']],
  ])('%s', (_name, blocks, rows) => {
    expect(shape(fold_artifacts(blocks))).toEqual(rows);
  });

  it('gathers runs of tool calls into one message in chat layout only', () => {
    const blocks = [b('prompt', { key: 'p', task: T }), b('tool', { key: 't1', call: call('Read'), result: null }), b('tool', { key: 't2', call: call('Grep'), result: null }), b('assistant', { key: 'a', text: 'hi' })];
    const kinds = (chat: boolean) => turn_rows(blocks, [], { quiet: false, chat, showThinking: true }).map((r) => r.kind);
    expect(kinds(true)).toEqual(['block', 'steps', 'block']);
    expect(kinds(false)).toEqual(['block', 'block', 'block', 'block']);
    const thinking = [b('thinking', { turn: 1, text: 'hm', done: true, durationMs: 1000, truncated: false })];
    expect(turn_rows(thinking, [], { quiet: false, chat: false, showThinking: false })).toEqual([]);
  });
});

describe('tool texts', () => {
  it.each([
    ['{"task":"Write the parser","difficulty":"hard","role":"tester"}', { task: 'Write the parser', kind: 'hard tester' }],
    ['{"task":"x"}', { task: 'x', kind: 'medium coder' }],
    ['not json', { task: 'not json', kind: 'subtask' }],
    [`{"task":"${'y'.repeat(300)}"}`, { task: `${'y'.repeat(199)}…`, kind: 'medium coder' }],
  ])('delegation %s', (args, text) => {
    expect(delegation_text(args)).toEqual(text);
  });

  it.each([
    ['Delivered 3 files from reports (12 KB)', { name: 'reports', folder: true }],
    ['Delivered summary.pdf (3 KB)', { name: 'summary.pdf', folder: false }],
    ['Nothing delivered', null],
  ])('deliver %s', (preview, name) => {
    expect(delivered_name(preview)).toEqual(name);
  });

  it.each([
    ['TodoWrite', true],
    ['todo_write', true],
    ['mcp__vantrel__todowrite', true],
    ['todo', false],
  ])('to-do tool %s', (name, yes) => {
    expect(is_todo_tool(name)).toBe(yes);
  });

  const outcome = { ok: true, error: null, summary: 'Added the parser\nand tests', files_changed: ['a', 'b'], tests: [{ command: 'npm t', passed: true }, { command: 'lint', passed: false }], merged: true, conflict: null, costUsd: 0 };
  it.each([
    ['all parts', outcome, 'done · Added the parser · 2 files changed · 1/2 checks passed · merged'],
    ['an error', { ...outcome, ok: false, error: 'crashed', files_changed: [], tests: [], merged: false }, 'did not succeed · crashed'],
    ['a conflict', { ...outcome, merged: false, conflict: 'a.ts', files_changed: [], tests: [], summary: '' }, 'done · no summary · conflicts, not merged'],
    ['a long summary', { ...outcome, summary: 'z'.repeat(150), files_changed: [], tests: [], merged: false }, `done · ${'z'.repeat(139)}…`],
  ])('outcome with %s', (_name, o, text) => {
    expect(outcome_text(o)).toBe(text);
  });
});

describe('thinking clock', () => {
  const start = Date.parse(AT);
  it.each([
    [{ done: false, durationMs: null }, 400, null, 'Thinking…'],
    [{ done: false, durationMs: null }, 5_200, '40 tok/s', 'Thinking… 5s · 40 tok/s'],
    [{ done: false, durationMs: null }, 125_000, null, 'Thinking… 2m 05s'],
    [{ done: true, durationMs: 300 }, 0, null, 'Thought for 1s'],
    [{ done: true, durationMs: null }, 0, null, 'Thought'],
  ])('%o after %i ms', (facts, after, rate, text) => {
    expect(thinking_header({ ...facts, at: AT }, start + after, rate)).toBe(text);
  });
});

describe('follow_scroll', () => {
  const box = (scrollTop: number, scrollHeight = 2000, clientHeight = 500) => ({ scrollTop, scrollHeight, clientHeight });
  const following = { following: true, lastTop: 1500 };
  const away = { following: false, lastTop: 200 };
  it.each([
    ['reset jumps to the bottom', following, { type: 'reset' } as const, box(0), true, { top: 1500, behavior: 'instant' }],
    ['growth while following glides when near', following, { type: 'resize', top: 1400 } as const, box(1400), true, { top: 1500, behavior: 'smooth' }],
    ['growth far away jumps', following, { type: 'resize', top: 100 } as const, box(100), true, { top: 1500, behavior: 'instant' }],
    ['growth without motion jumps', following, { type: 'resize', top: 1400 } as const, box(1400), false, { top: 1500, behavior: 'instant' }],
    ['growth after scrolling away stays', away, { type: 'resize', top: 200 } as const, box(200), true, null],
  ])('%s', (_name, state, ev, el, motion, move) => {
    expect(follow_scroll(state, ev, el, motion).move).toEqual(move);
  });

  it.each([
    ['scrolling up stops following', following, { type: 'scroll', top: 1000, distanceToBottom: 500 } as const, false],
    ['a 1 px wobble keeps it', following, { type: 'scroll', top: 1499, distanceToBottom: 200 } as const, true],
    ['coming back near the bottom follows again', away, { type: 'scroll', top: 1430, distanceToBottom: 70 } as const, true],
  ])('%s', (_name, state, ev, now) => {
    expect(follow_scroll(state, ev, box(ev.top), true).state.following).toBe(now);
  });
});

describe('useFollowScroll', () => {
  // A box whose layout reads are counted, and a resize observer the test reports through.
  const observed = new Set<Element>();
  let report = () => {};
  class FakeObserver {
    constructor(cb: () => void) {
      report = cb;
    }
    observe(el: Element) {
      observed.add(el);
    }
    unobserve(el: Element) {
      observed.delete(el);
    }
    disconnect() {
      observed.clear();
    }
  }
  const reads = { n: 0 };
  let top = 0;
  function Log({ items, replaced }: { items: number; replaced: boolean }) {
    const ref = useRef<HTMLDivElement>(null);
    useFollowScroll(ref, 'chat', String(items));
    return <div ref={ref}>{replaced ? <section>{items}</section> : <div>{items}</div>}</div>;
  }
  const mount = (items: number, replaced = false) => <Log items={items} replaced={replaced} />;
  const layout = (el: HTMLElement) => {
    Object.defineProperty(el, 'scrollTop', { get: () => (reads.n++, top), set: (v: number) => void (top = v), configurable: true });
    Object.defineProperty(el, 'scrollHeight', { get: () => (reads.n++, 1000 + 100 * Number(el.textContent)), configurable: true });
    Object.defineProperty(el, 'clientHeight', { get: () => (reads.n++, 500), configurable: true });
    el.scrollTo = ((o: ScrollToOptions) => void (top = o.top!)) as typeof el.scrollTo;
  };
  afterEach(() => vi.unstubAllGlobals());

  it('reads no layout when the content changes, and keeps to the bottom once the observer reports the growth', () => {
    vi.stubGlobal('ResizeObserver', FakeObserver);
    const view = render(mount(1));
    const box = view.container.firstElementChild as HTMLElement;
    layout(box);
    act(() => report());
    expect(top).toBe(600);
    reads.n = 0;
    view.rerender(mount(2));
    expect(reads.n).toBe(0);
    act(() => report());
    expect(top).toBe(700);
  });

  it('stays at the end when the browser scrolls a changed thread before the observer reports it', () => {
    vi.stubGlobal('ResizeObserver', FakeObserver);
    const view = render(mount(5));
    const box = view.container.firstElementChild as HTMLElement;
    layout(box);
    act(() => report());
    expect(top).toBe(1000);
    // shorter rows came in: the browser pulls the position back, then the thread grows again
    top = 900;
    view.rerender(mount(6));
    act(() => void box.dispatchEvent(new Event('scroll')));
    expect(top).toBe(1100);
  });

  it('watches the content that took the place of the first', () => {
    vi.stubGlobal('ResizeObserver', FakeObserver);
    const view = render(mount(1));
    const box = view.container.firstElementChild as HTMLElement;
    view.rerender(mount(2, true));
    expect([...observed]).toEqual([box, box.firstElementChild]);
  });
});

function withStore(children: ReactNode, impl: Record<string, (...a: never[]) => unknown> = {}) {
  const client = fake_client(impl);
  const store = new VantrelStore(client);
  return { client, ui: <StoreProvider store={store}>{children}</StoreProvider> };
}

// the first render pays for loading the renderers, slow on a busy machine
describe('items', { timeout: 20_000 }, () => {
  afterEach(() => vi.restoreAllMocks());
  const none = new Set<string>();

  it('allows a blocked host once, disabling the buttons while it runs', async () => {
    let finish: () => void = () => {};
    const allowSite = vi.fn(() => new Promise<unknown>((r) => (finish = () => r({}))));
    const block = b('blocked', { host: 'pypi.org', port: 443, count: 3, allowed: false, private: false });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />, { allowSite });
    render(ui);
    expect(screen.getByText('Blocked pypi.org: the sandbox may not reach it yet (3 tries).')).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Allow once' })));
    expect(screen.getByRole('button', { name: 'Always for this project' })).toBeDisabled();
    expect(allowSite).toHaveBeenCalledWith('t1', { host: 'pypi.org', remember: false });
    await act(async () => finish());
    expect(screen.getByText('pypi.org is allowed now for this task.')).toBeInTheDocument();
  });

  // A step cut short by the user's stop says "stopped", as the dock and the sidebar do, and once.
  it.each([
    ['interrupted', 'Stopped', 'stopped', null],
    ['interrupted', 'The sandbox went away', 'stopped', 'The sandbox went away'],
    ['failed', 'npm test failed', 'failed', 'npm test failed'],
  ] as const)('a step %s with %j reads %j', (state, error, word, shown) => {
    const block = b('step', { step: step({ id: 'st', state, error, endedAt: AT }), maxTurns: null, live: { inputTokens: 0, outputTokens: 0 } });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />, {});
    const { container } = render(ui);
    expect(container.querySelector('.step__title .v-badge')).toHaveTextContent(word);
    expect(container.querySelector('.step__error')?.textContent ?? null).toBe(shown);
  });

  it('shows a refused allow as an alert, and asks before a private host', async () => {
    const allowSite = vi.fn(() => Promise.reject(new Error('not allowed')));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const block = b('blocked', { host: '10.0.0.5', port: 8080, count: 1, allowed: false, private: true });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />, { allowSite });
    render(ui);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Allow this private host for this project…' })));
    expect(confirm.mock.calls[0]?.[0]).toMatch(/^Let this project's sandboxes reach 10\.0\.0\.5:8080, a private address on your network\?\n\nOnly this exact host/);
    expect(allowSite).toHaveBeenCalledWith('t1', { host: '10.0.0.5:8080', remember: true, private: true });
    expect(screen.getByRole('alert')).toHaveTextContent('not allowed');
  });

  it.each([
    ['a project', 'web', /^web · P2 · \d/],
    ['no project', '', /^P2 · \d/],
  ])('a request with %s: its project when it has one, the priority and the time', (_name, repo, meta) => {
    const { ui } = withStore(<BlockItem block={b('prompt', { task: task({ id: 't1', repo, priority: 2, createdAt: AT }) })} runningSteps={none} task={T} />);
    render(ui);
    expect(screen.getByRole('group', { name: 'Task request' }).querySelector('.bubble__meta')?.textContent).toMatch(meta);
  });

  it('says when an artifact cannot be loaded', async () => {
    const block = b('summary', { artifact: artifact({ id: 'gone', kind: 'walkthrough' as never }) });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />, { artifactContent: () => Promise.reject(new Error('404 gone')) });
    render(ui);
    expect(screen.getByRole('status', { name: 'Loading artifact' })).toBeInTheDocument();
    expect(await screen.findByText('Could not load: 404 gone')).toBeInTheDocument();
  });

  it('offers only the checks actions the thread can carry out', async () => {
    const report = { passed: false, results: [{ name: 'test', command: 'npm test', output: 'FAIL x', durationMs: 1200, exitCode: 1, passed: false, timedOut: false }] };
    const block = b('gates', { artifact: artifact({ id: 'g', kind: 'gates' as never }) });
    const reply = vi.fn();
    const { ui } = withStore(
      <ThreadActionsProvider value={{ reply }}>
        <BlockItem block={block} runningSteps={none} task={T} />
      </ThreadActionsProvider>,
      { artifactContent: () => Promise.resolve(JSON.stringify(report)) },
    );
    render(ui);
    fireEvent.click(await screen.findByRole('button', { name: 'Carry on' }));
    expect(reply).toHaveBeenCalledWith(expect.stringContaining('Tests'));
    expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull();
  });

  it('shows an unreadable checks report as text', async () => {
    const block = b('gates', { artifact: artifact({ id: 'g', kind: 'gates' as never }) });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />, { artifactContent: () => Promise.resolve('{"nope":') });
    render(ui);
    expect(await screen.findByText('{"nope":')).toBeInTheDocument();
  });

  it('dispatches the open-file request from a deliver chip', () => {
    const seen = vi.fn();
    window.addEventListener('vantrel:open-file', seen);
    const block = b('tool', { stepId: 's', call: call('deliver'), result: { type: 'tool_result', turn: 1, id: 'c1', name: 'deliver', ok: true, preview: 'Delivered 2 files from out (4 KB)' } });
    const { ui } = withStore(<BlockItem block={block} runningSteps={none} task={T} />);
    render(ui);
    fireEvent.click(screen.getByTitle('Open in the viewer'));
    expect((seen.mock.calls[0]?.[0] as CustomEvent).detail).toEqual({ taskId: 't1', origin: 'delivered', path: 'out' });
    window.removeEventListener('vantrel:open-file', seen);
  });
});

describe('sub-agent groups', () => {
  const steps = [step({ id: 'lead' }), step({ id: 'sub', parentStepId: 'lead' }), step({ id: 'deep', parentStepId: 'sub' })];
  const blocks = [
    b('step', { key: 'st-lead', step: steps[0]!, maxTurns: null, live: { inputTokens: 0, outputTokens: 0 } }),
    b('tool', { key: 'delegate-1', stepId: 'lead', call: call('delegate'), result: null }),
    b('subagent', { key: 'result-1', stepId: 'lead', id: 'r1', outcome: {} as never }),
    b('assistant', { key: 'reply', stepId: 'lead', text: 'done' }),
  ];
  const group = (key: string, parentStepId: string, replaces: string[]) => ({ key, parentStepId, at: AT, replaces, runs: [] });
  const shape = (groups: ReturnType<typeof group>[]) =>
    turn_rows(blocks, steps, { quiet: false, chat: false, showThinking: true }, groups).map((r) => (r.kind === 'group' ? r.key : r.kind === 'block' ? r.block.key : r.kind));

  it.each([
    ['in place of the first block it replaces', [group('g1', 'lead', ['delegate-1', 'result-1'])], ['st-lead', 'group:g1', 'reply']],
    ['after its step when it replaces nothing shown', [group('g2', 'lead', [])], ['st-lead', 'group:g2', 'delegate-1', 'result-1', 'reply']],
    ['not at all for runs of a nested step', [group('g3', 'sub', ['result-1'])], ['st-lead', 'delegate-1', 'result-1', 'reply']],
  ])('draws a group %s', (_name, groups, rows) => {
    expect(shape(groups)).toEqual(rows);
  });
});

describe('scroll_to_step', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.replaceChildren();
  });

  it('finds a heading that mounts late, or a fallback, and marks it for a moment', async () => {
    vi.useFakeTimers();
    const scrolled = vi.fn();
    const found = scroll_to_step('late', ['other']);
    await vi.advanceTimersByTimeAsync(250);
    const h = document.createElement('h3');
    h.id = 'step-other';
    h.scrollIntoView = scrolled;
    document.body.append(h);
    await vi.advanceTimersByTimeAsync(100);
    await expect(found).resolves.toBe(true);
    expect(scrolled).toHaveBeenCalledWith(expect.objectContaining({ block: 'center' }));
    expect(h).toHaveClass('is-focused');
    await vi.advanceTimersByTimeAsync(1_600);
    expect(h).not.toHaveClass('is-focused');
  });

  it('gives up after twenty looks', async () => {
    vi.useFakeTimers();
    const found = scroll_to_step('never');
    await vi.advanceTimersByTimeAsync(1_900);
    let settled = false;
    void found.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    await expect(found).resolves.toBe(false);
  });
});
