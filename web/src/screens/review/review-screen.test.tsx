import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { approval, artifact, task } from '../../model/fixtures';
import type { Approval } from '../../model/records';
import { ApiError } from '../../api/errors';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ReviewScreen } from './review-screen';

const DIFF = [
  'diff --git a/src/a.ts b/src/a.ts',
  '--- a/src/a.ts',
  '+++ b/src/a.ts',
  '@@ -1,2 +1,3 @@',
  ' const a = 1;',
  '-const b = 2;',
  '+const b = 3;',
  '+const c = 4;',
  'diff --git a/src/b.ts b/src/b.ts',
  '--- a/src/b.ts',
  '+++ b/src/b.ts',
  '@@ -1 +1 @@',
  '-old',
  '+new',
  '',
].join('\n');

const REVIEW = JSON.stringify({ verdict: 'request_changes', summary: 'Nearly', comments: [{ file: 'src/a.ts', line: 3, comment: 'Why 4?' }] });

type Extra = { artifacts?: ReturnType<typeof artifact>[]; contents?: Record<string, string> };

function mount({ delivery = true, artifacts = [], contents = {}, steer }: { delivery?: boolean; steer?: () => unknown } & Extra = {}) {
  const t = task({ id: 't1', title: 'Tidy the constants', state: 'awaiting_approval', repo: 'app' });
  const approvals: Approval[] = delivery ? [approval({ id: 'ap1', taskId: 't1', action: 'deliver_branch' })] : [];
  const client = fake_client({
    getTask: () => ({
      task: t,
      steps: [],
      artifacts: [artifact({ id: 'd1', taskId: 't1', kind: 'diff', name: 'changes.diff' }), artifact({ id: 'r1', taskId: 't1', kind: 'review', name: 'review.json' }), ...artifacts],
      approvals,
    }),
    artifactContent: (id: string) => contents[id] ?? (id === 'd1' ? DIFF : REVIEW),
    getTaskLedger: () => ({ taskId: 't1', models: [], totals: { inputTokens: 0, outputTokens: 0, costUsd: 0 }, budget: { limitUsd: 0, extraUsd: 0, spentUsd: 0 } }),
    steerTask: steer ?? (() => ({ delivery: 'now' })),
    decideApproval: (id: string) => ({ ...approvals[0]!, id, status: 'approved' }),
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online', tasks: [t], approvals });
  const hashes: string[] = [];
  render(
    <StoreProvider store={store}>
      <ReviewScreen taskId="t1" navigate={(h) => hashes.push(h)} />
    </StoreProvider>,
  );
  return { client, hashes };
}

const steers = (client: ReturnType<typeof fake_client>) => client.calls.filter(([n]) => n === 'steerTask').map(([, args]) => args[1]);
const ctrlEnter = (target: Element) => fireEvent.keyDown(target, { key: 'Enter', ctrlKey: true });

describe('ReviewScreen', () => {
  it('lists the files, shows the first, and moves to another', async () => {
    mount();
    const files = await screen.findByRole('navigation', { name: 'Files' });
    expect(within(files).getByText('2 files ·')).toBeTruthy();
    const [a, b] = within(files).getAllByRole('button');
    expect(a!.getAttribute('aria-current')).toBe('true');
    expect(screen.getByRole('region', { name: 'Changes in src/a.ts' })).toBeTruthy();
    fireEvent.click(b!);
    expect(await screen.findByRole('region', { name: 'Changes in src/b.ts' })).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Changes in src/a.ts' })).toBeNull();
  });

  it('adds a comment by Ctrl+Enter in its box without approving, then sends one steer with Request changes', async () => {
    const { client } = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Comment on line 2' }));
    const box = screen.getByRole('textbox', { name: 'Your comment on line 2' });
    expect(document.activeElement).toBe(box);
    fireEvent.change(box, { target: { value: 'Keep it at 2' } });
    ctrlEnter(box);
    expect(screen.queryByRole('textbox', { name: 'Your comment on line 2' })).toBeNull();
    expect(screen.getByText('Keep it at 2')).toBeTruthy();
    // held until Request changes sends it, and said so
    expect(screen.getByText('goes with Request changes')).toBeTruthy();
    expect(client.count('decideApproval')).toBe(0);

    const extra = screen.getByRole('textbox', { name: 'Anything else for the agent' });
    expect(extra.getAttribute('placeholder')).toBe('Anything else? 1 line comment so far');
    fireEvent.change(extra, { target: { value: 'Thanks' } });
    ctrlEnter(extra);
    expect(client.count('decideApproval')).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: 'Request changes' }));
    expect(await screen.findByText('Sent to the agent as one message')).toBeTruthy();
    expect(steers(client)).toEqual(['Please make these changes before I approve:\n- src/a.ts:2: Keep it at 2\nThanks']);
    expect(screen.queryByText('Keep it at 2')).toBeNull();
    expect((extra as HTMLTextAreaElement).value).toBe('');
  });

  it('says a finished task took the comments as the next turn of its session', async () => {
    mount({ delivery: false, steer: () => ({ delivery: 'new_round', taskId: 'next-turn' }) });
    fireEvent.click(await screen.findByRole('button', { name: 'Comment on line 2' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Your comment on line 2' }), { target: { value: 'Keep it at 2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add comment' }));
    fireEvent.click(screen.getByRole('button', { name: 'Request changes' }));
    expect(await screen.findByText('Started the session’s next turn on top of its work')).toBeTruthy();
    expect(screen.queryByText('Keep it at 2')).toBeNull();
  });

  it('keeps the comments as drafts with the error when the send fails, and a later send clears it', async () => {
    let refuse = true;
    mount({
      steer: () => {
        if (refuse) throw new ApiError(409, 'task_ended', 'This task has already ended');
        return { delivery: 'now' };
      },
    });
    fireEvent.click(await screen.findByRole('button', { name: 'Comment on line 2' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Your comment on line 2' }), { target: { value: 'Keep it at 2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add comment' }));
    fireEvent.click(screen.getByRole('button', { name: 'Request changes' }));
    expect(await screen.findByText('Not sent: This task has already ended')).toBeTruthy();
    expect(screen.getByText('Keep it at 2')).toBeTruthy();
    expect(screen.getByText('not sent yet')).toBeTruthy();
    expect(screen.queryByText('goes with Request changes')).toBeNull();

    refuse = false;
    fireEvent.click(screen.getByRole('button', { name: 'Request changes' }));
    expect(await screen.findByText('Sent to the agent as one message')).toBeTruthy();
    expect(screen.queryByText(/This task has already ended/)).toBeNull();
    expect(screen.queryByText('Keep it at 2')).toBeNull();
  });

  it('Escape drops a draft and gives the focus back to its line; a blank draft adds nothing', async () => {
    mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Comment on line 3' }));
    const box = screen.getByRole('textbox', { name: 'Your comment on line 3' });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(screen.getByRole('textbox', { name: 'Your comment on line 3' })).toBeTruthy();
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('textbox', { name: 'Your comment on line 3' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Comment on line 3' }));
  });

  it('replies to a reviewer note as a steer that quotes it', async () => {
    const { client } = mount();
    const reply = await screen.findByRole('textbox', { name: "Reply to the reviewer's note on line 3" });
    fireEvent.change(reply, { target: { value: 'It is the new limit' } });
    fireEvent.submit(reply.closest('form')!);
    expect(await screen.findByText('Sent to the agent')).toBeTruthy();
    expect(steers(client)).toEqual(['About src/a.ts:3 (“Why 4?”): It is the new limit']);
  });

  it('approves by Ctrl+Enter outside a text field, then goes back to the session', async () => {
    const { client, hashes } = mount();
    await screen.findByRole('button', { name: 'Approve and deliver branch' });
    await act(async () => {
      ctrlEnter(document.body);
    });
    await waitFor(() => expect(hashes).toEqual(['#/tasks/t1']));
    expect(client.calls.filter(([n]) => n === 'decideApproval').map(([, a]) => a)).toEqual([['ap1', { decision: 'approve' }]]);
  });

  it('rejects with a reason', async () => {
    const { client, hashes } = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Reject' }));
    const confirm = screen.getByRole('button', { name: 'Reject' });
    expect((confirm as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: 'What should it do instead?' }), { target: { value: 'Keep b at 2' } });
    fireEvent.click(confirm);
    await waitFor(() => expect(hashes).toEqual(['#/tasks/t1']));
    expect(client.calls.filter(([n]) => n === 'decideApproval').map(([, a]) => a)).toEqual([['ap1', { decision: 'reject', reason: 'Keep b at 2' }]]);
  });

  it('shows why the review could not load', async () => {
    const client = fake_client({
      getTask: () => {
        throw new Error('No task t9');
      },
    });
    const store = new VantrelStore(client);
    store.set({ status: 'online' });
    render(
      <StoreProvider store={store}>
        <ReviewScreen taskId="t9" />
      </StoreProvider>,
    );
    expect((await screen.findByRole('alert')).textContent).toBe('Could not load the review: No task t9');
  });

  it('offers no Approve or Reject without a delivery approval, and Ctrl+Enter does nothing', async () => {
    const { client, hashes } = mount({ delivery: false });
    await screen.findByRole('navigation', { name: 'Files' });
    expect(screen.queryByRole('button', { name: /^Approve/ })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Reject' })).toBeNull();
    ctrlEnter(document.body);
    expect(client.count('decideApproval')).toBe(0);
    expect(hashes).toEqual([]);
  });
});

describe('ReviewSummary', () => {
  const gates = artifact({ id: 'g1', taskId: 't1', kind: 'gates', name: 'checks.json', stepId: 's-gates' });
  const browser = (stepId: string) => artifact({ id: 'b1', taskId: 't1', kind: 'browser', name: 'browser-check.json', stepId });
  const CHECKS = JSON.stringify({
    passed: false,
    results: [
      { name: 'lint', command: 'npm run lint', output: '', durationMs: 900, exitCode: 0, passed: true, timedOut: false },
      { name: 'test', command: 'npm test', output: 'FAIL a.test.ts\nError: expected 2\n', durationMs: 4100, exitCode: 1, passed: false, timedOut: false },
    ],
  });
  const summary = () => screen.getByRole('complementary', { name: 'Review summary' });

  it.each([
    ['no checks ran', [], {}, ['No checks ran.'], false],
    ['a report read as results', [gates], { g1: CHECKS }, ['Lint passed', 'Tests failed', 'FAIL a.test.ts', '4s'], false],
    ['a report that does not parse is shown as it is', [gates], { g1: 'gates: 2 of 2 ok' }, ['gates: 2 of 2 ok'], false],
    ['the browser check of the same step', [gates, browser('s-gates')], { g1: CHECKS }, ['Tests failed'], true],
    ['a browser check of another step is left out', [gates, browser('s-review')], { g1: CHECKS }, ['Tests failed'], false],
  ])('%s', async (_name, artifacts, contents, texts, inBrowser) => {
    mount({ artifacts, contents });
    await screen.findByRole('navigation', { name: 'Files' });
    await waitFor(() => {
      for (const text of texts) expect(summary().textContent).toContain(text);
    });
    expect(within(summary()).queryByRole('heading', { name: 'In the browser' }) !== null).toBe(inBrowser);
  });

  it('asks the agent to fix a finding with a steer naming its place', async () => {
    const { client } = mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Fix it: finding 1' }));
    expect(await screen.findByText('Asked the agent to fix it')).toBeTruthy();
    expect(steers(client)).toEqual(['Fix this review finding in src/a.ts:3: Why 4?']);
  });
});
