import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { approval, task } from '../../model/fixtures';
import type { Approval } from '../../model/records';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { ApprovalCard } from './approval-card';
import { TaskBypassChip } from './bypass';
import { focus_pending_card, focus_prompt_box } from './card-focus';
import { QuestionCard } from './question-card';
import { RaiseBudgetForm } from './raise-budget-form';

type Impl = (...a: never[]) => unknown;

function mount(element: ReactElement, impl: Record<string, Impl> = {}) {
  const client = fake_client({ getTask: () => Promise.reject(new Error('not held')), ...impl });
  const store = new VantrelStore(client);
  const view = render(<StoreProvider store={store}>{element}</StoreProvider>);
  const again = (next: ReactElement) => view.rerender(<StoreProvider store={store}>{next}</StoreProvider>);
  return { client, view, again };
}

const T1 = task({ id: 't1', title: 'Move the runner' });
const question = (summary: string, over: Partial<Approval> = {}) =>
  approval({ id: 'q1', taskId: 't1', action: 'answer_question', summary, ...over });
const TWO = question('Which runner?\n\n1. Vitest (recommended, fastest)\n2. Jest');
const calls = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);
const card = () => screen.getAllByRole('group')[0]!;
const settle = () => act(async () => {});

describe('keys on a focused card', { timeout: 20_000 }, () => {
  it.each([
    ['3 with two options does nothing', '3', []],
    ['2 answers with the second option', '2', [['t1', 'Jest']]],
    ['1 answers with the option as written, marker included', '1', [['t1', 'Vitest (recommended, fastest)']]],
  ])('%s', async (_name, key, answers) => {
    const { client } = mount(<ApprovalCard approval={TWO} task={T1} docked />, { answerTask: () => T1 });
    card().focus();
    fireEvent.keyDown(card(), { key });
    await settle();
    expect(calls(client, 'answerTask')).toEqual(answers);
  });

  it('ignores digits typed in the answer box and on a card that is not docked', async () => {
    const { client, again } = mount(<ApprovalCard approval={TWO} task={T1} docked />, { answerTask: () => T1 });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Other answer' }), { key: '1' });
    again(<ApprovalCard approval={TWO} task={T1} />);
    expect(screen.queryByRole('list', { name: 'Answers' })).toBeNull();
    fireEvent.keyDown(card(), { key: '1' });
    await settle();
    expect(calls(client, 'answerTask')).toEqual([]);
  });

  it('Enter focuses a question’s answer box, Enter there sends, Escape goes back to the card', async () => {
    const { client } = mount(<ApprovalCard approval={question('What next?')} task={T1} />, { answerTask: () => T1 });
    const box = screen.getByRole('textbox', { name: 'Your answer' });
    card().focus();
    fireEvent.keyDown(card(), { key: 'Enter' });
    expect(box).toHaveFocus();
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(card()).toHaveFocus();
    fireEvent.change(box, { target: { value: '  Ship it  ' } });
    fireEvent.keyDown(box, { key: 'Enter', shiftKey: true });
    fireEvent.keyDown(box, { key: 'Enter', isComposing: true });
    await settle();
    expect(calls(client, 'answerTask')).toEqual([]);
    fireEvent.keyDown(box, { key: 'Enter' });
    await settle();
    expect(calls(client, 'answerTask')).toEqual([['t1', 'Ship it']]);
  });

  it('Enter on a focused high-risk inline card asks first, focus on Cancel; Escape returns the focus', async () => {
    const risky = approval({ id: 'd1', taskId: 't1', action: 'deploy', risk: 'high', summary: 'Deploy to production' });
    const { client } = mount(<ApprovalCard approval={risky} task={T1} inline />, { decideApproval: () => ({ ...risky, status: 'approved' }) });
    card().focus();
    fireEvent.keyDown(card(), { key: 'Enter' });
    const dialog = screen.getByRole('alertdialog', { name: 'Approve a high-risk action?' });
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toHaveFocus();
    expect(dialog).toHaveTextContent('This is marked high risk. Approving lets it go ahead as described.');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    await settle();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(card()).toHaveFocus();
    expect(calls(client, 'decideApproval')).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Deploy' }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Deploy' }));
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([['d1', { decision: 'approve' }]]);
  });

  it('Enter approves a card that is not high risk or not inline at once', async () => {
    const risky = approval({ id: 'd1', taskId: 't1', action: 'deploy', risk: 'high' });
    const { client } = mount(<ApprovalCard approval={risky} task={T1} docked />, { decideApproval: () => risky });
    card().focus();
    fireEvent.keyDown(card(), { key: 'Enter' });
    await settle();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(calls(client, 'decideApproval')).toEqual([['d1', { decision: 'approve' }]]);
  });
});

describe('rejecting', { timeout: 20_000 }, () => {
  it.each([
    ['web_access', 'Deny', 'Denied'],
    ['use_howto', 'Not this time', 'Not this time'],
    ['use_howto', 'Delete it', 'Delete it'],
  ])('%s: "%s" rejects at once with its reason', async (action, button, reason) => {
    const a = approval({ id: 'a1', action: action as never });
    const { client } = mount(<ApprovalCard approval={a} />, { decideApproval: () => a });
    fireEvent.click(screen.getByRole('button', { name: button }));
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([['a1', { decision: 'reject', reason }]]);
  });

  it('any other reject needs a reason; Ctrl+Enter sends it, Escape closes and returns to the card', async () => {
    const a = approval({ id: 'a1', action: 'merge_pr' });
    const { client } = mount(<ApprovalCard approval={a} />, { decideApproval: () => a });
    fireEvent.click(screen.getByRole('button', { name: 'Don’t merge…' }));
    const box = screen.getByRole('textbox', { name: 'Why not merge it? The pull request stays open.' });
    expect(box).toHaveFocus();
    const confirm = screen.getByRole('button', { name: 'Leave it open' });
    expect(confirm).toBeDisabled();
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(card()).toHaveFocus();

    fireEvent.click(screen.getByRole('button', { name: 'Don’t merge…' }));
    const again = screen.getByRole('textbox', { name: /^Why not merge it/ });
    fireEvent.change(again, { target: { value: '   ' } });
    fireEvent.keyDown(again, { key: 'Enter', ctrlKey: true });
    expect(screen.getByRole('button', { name: 'Leave it open' })).toBeDisabled();
    fireEvent.change(again, { target: { value: ' The tests are red ' } });
    fireEvent.keyDown(again, { key: 'Enter' });
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([]);
    fireEvent.keyDown(again, { key: 'Enter', metaKey: true });
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([['a1', { decision: 'reject', reason: 'The tests are red' }]]);
  });
});

describe('busy and errors', { timeout: 20_000 }, () => {
  it('stays busy after a success until the store gives the card a new approval', async () => {
    const a = approval({ id: 'a1', action: 'merge_pr' });
    const { again } = mount(<ApprovalCard approval={a} />, { decideApproval: () => a });
    fireEvent.click(screen.getByRole('button', { name: 'Merge' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Merge' })).toBeDisabled();
    again(<ApprovalCard approval={a} />);
    expect(screen.getByRole('button', { name: 'Merge' })).toBeDisabled();
    again(<ApprovalCard approval={{ ...a }} />);
    expect(screen.getByRole('button', { name: 'Merge' })).toBeEnabled();
    again(<ApprovalCard approval={{ ...a, status: 'approved', decidedBy: 'owner' }} />);
    expect(screen.getByText('approved')).toBeInTheDocument();
    expect(screen.getByText('Merge pull request by owner')).toBeInTheDocument();
  });

  it('shows a failure in the card and enables it again', async () => {
    const a = approval({ id: 'a1', action: 'merge_pr' });
    mount(<ApprovalCard approval={a} />, { decideApproval: () => Promise.reject(new Error('This approval was already decided')) });
    fireEvent.click(screen.getByRole('button', { name: 'Merge' }));
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent('This approval was already decided');
    expect(screen.getByRole('button', { name: 'Merge' })).toBeEnabled();
  });

  it('"Allow all web…" warns, then opens the web and approves once', async () => {
    const a = approval({ id: 'w1', taskId: 't1', action: 'web_access' });
    const { client } = mount(<ApprovalCard approval={a} task={T1} />, { openWeb: () => ({}), decideApproval: () => a });
    const opener = screen.getByRole('button', { name: 'Allow all web for this task…' });
    fireEvent.click(opener);
    const dialog = screen.getByRole('alertdialog');
    expect(dialog).toHaveTextContent('A page it reads could tell it to send your code or data anywhere.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Allow all web for this task' }));
    await settle();
    expect(client.calls.filter(([n]) => n === 'openWeb' || n === 'decideApproval')).toEqual([
      ['openWeb', ['t1']],
      ['decideApproval', ['w1', { decision: 'approve', remember: false }]],
    ]);
  });

  it('request changes steers the task now and closes, the approval still open', async () => {
    const a = approval({ id: 'p1', taskId: 't1', action: 'approve_plan' });
    const { client } = mount(<ApprovalCard approval={a} task={T1} inline />, { steerTask: () => ({ delivery: 'now' }) });
    fireEvent.click(screen.getByRole('button', { name: 'Request changes' }));
    const box = screen.getByRole('textbox', { name: 'What should it change?' });
    fireEvent.change(box, { target: { value: 'Smaller steps' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send changes' }));
    await settle();
    expect(calls(client, 'steerTask')).toEqual([['t1', 'Smaller steps', { when: 'now' }]]);
    expect(screen.queryByRole('textbox', { name: 'What should it change?' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Approve the plan' })).toBeEnabled();
  });
});

describe('question card of the chat layout', { timeout: 20_000 }, () => {
  it('marks the recommended option and answers with its text alone, by click or digit', async () => {
    const { client } = mount(<QuestionCard approval={TWO} task={T1} sessionTitle="Move the runner" from="Juno" />, { answerTask: () => T1 });
    expect(screen.getByText('Juno has a question for you')).toBeInTheDocument();
    const options = within(screen.getByRole('list', { name: 'Answers' })).getAllByRole('button');
    expect(options[0]).toHaveTextContent('VitestRecommended · fastest1');
    card().focus();
    fireEvent.keyDown(card(), { key: '1' });
    await settle();
    expect(calls(client, 'answerTask')).toEqual([['t1', 'Vitest']]);
  });

  it('skips with a reason', async () => {
    const { client } = mount(<QuestionCard approval={TWO} task={T1} sessionTitle="s" from="Juno" />, { decideApproval: () => TWO });
    fireEvent.click(screen.getByRole('button', { name: 'Skip…' }));
    const box = screen.getByRole('textbox', { name: 'Anything it should know? It continues on its best judgment.' });
    expect(box).toHaveFocus();
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(card()).toHaveFocus();
    expect(screen.getByRole('textbox', { name: 'Other answer' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Skip…' }));
    fireEvent.change(screen.getByRole('textbox', { name: /^Anything it should know/ }), { target: { value: 'Use your judgment' } });
    fireEvent.click(screen.getByRole('button', { name: 'Go on without an answer' }));
    await settle();
    expect(calls(client, 'decideApproval')).toEqual([['q1', { decision: 'reject', reason: 'Use your judgment' }]]);
  });
});

describe('raise budget', { timeout: 20_000 }, () => {
  const paused = task({ id: 'b1', state: 'blocked_on_user', stateReason: 'Budget reached: $5.00 of $5.00 spent' });

  it('starts at the limit and sends the amount', async () => {
    const { client } = mount(<RaiseBudgetForm task={paused} budget={{ limitUsd: 4.2 }} />, { raiseTaskBudget: () => paused });
    const form = screen.getByRole('form', { name: 'Raise budget' });
    expect(form).toHaveTextContent('Paused at its budget. $5.00 of $5.00 spent. Add money to let it go on.');
    const field = screen.getByRole('spinbutton', { name: 'Add $' });
    expect(field).toHaveValue(5);
    fireEvent.change(field, { target: { value: '0' } });
    expect(screen.getByRole('button', { name: 'Raise budget' })).toBeDisabled();
    fireEvent.change(field, { target: { value: '7.5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Raise budget' }));
    await settle();
    expect(calls(client, 'raiseTaskBudget')).toEqual([['b1', 7.5]]);
  });

  it('shows a refusal under the form', async () => {
    mount(<RaiseBudgetForm task={paused} />, { raiseTaskBudget: () => Promise.reject(new Error('Too much')) });
    expect(screen.getByRole('spinbutton', { name: 'Add $' })).toHaveValue(1);
    fireEvent.click(screen.getByRole('button', { name: 'Raise budget' }));
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent('Too much');
    expect(screen.getByRole('button', { name: 'Raise budget' })).toBeEnabled();
  });
});

describe('bypass chip', { timeout: 20_000 }, () => {
  it.each([
    ['a session that bypasses', null, true, true],
    ['a session that asks', null, false, false],
    ['a guest’s task', 'guest-1', true, false],
  ])('%s', async (_name, guestId, bypass, shown) => {
    mount(<TaskBypassChip task={task({ id: 't9', sessionId: 's1', guestId })} />, { getSession: () => ({ session: { bypass } }) });
    await settle();
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(shown ? '⏵⏵⏵ Bypass permissions' : null);
  });
});

describe('focus after a card is decided', { timeout: 20_000 }, () => {
  const A = approval({ id: 'a1', taskId: 't1', action: 'deploy' });
  const B = approval({ id: 'a2', taskId: 't1', action: 'merge_pr' });
  const decided = (a: Approval): Approval => ({ ...a, status: 'approved' });
  const session = (list: Approval[]) => (
    <div>
      {list.map((a) => (
        <ApprovalCard key={a.id} approval={a} task={T1} docked />
      ))}
      <textarea aria-label="Prompt" data-vantrel-prompt="" />
    </div>
  );
  const cardOf = (id: string) => document.querySelector<HTMLElement>(`[data-vantrel-perch="card:${id}"]`)!;

  it('goes to the next pending card, then to the prompt box, never to the page body', async () => {
    const { again } = mount(session([A, B]), { decideApproval: () => A });
    cardOf('a1').focus();
    fireEvent.keyDown(cardOf('a1'), { key: 'Enter' });
    await settle();
    again(session([decided(A), B]));
    // It lands on the next card's first decision control, which says what the card asks.
    const merge = within(cardOf('a2')).getByRole('button', { name: 'Merge' });
    await vi.waitFor(() => expect(merge).toHaveFocus());
    expect(merge).toHaveAccessibleDescription('Pepper is ready to merge ship it');
    // Focus handed on by the app shows its ring in every engine, and only while it lasts.
    expect(merge).toHaveAttribute('data-vantrel-key-focus');
    again(session([decided(A), decided(B)]));
    await vi.waitFor(() => expect(screen.getByRole('textbox', { name: 'Prompt' })).toHaveFocus());
    expect(document.querySelector('[data-vantrel-key-focus]')).toBeNull();
  });
});

describe('the focus put on a card', { timeout: 20_000 }, () => {
  it.each([
    ['an approval: its approve button', approval({ id: 'd1', taskId: 't1', action: 'deploy', summary: 'Deploy web to production' }), false, 'button', 'Deploy', 'Deploy? Deploy web to production'],
    ['a docked question with answers: the first answer', TWO, true, 'button', /^Vitest/, /^Pepper has a question Which runner\?/],
    ['a question without answers: the answer box', question('What next?'), false, 'textbox', 'Your answer', 'The agent has a question What next?'],
  ])('%s, described by the card’s title and summary', (_name, shown, docked, role, name, description) => {
    mount(<ApprovalCard approval={shown} task={T1} docked={docked} />);
    expect(focus_pending_card()).toBe(true);
    const target = screen.getByRole(role, { name });
    expect(target).toHaveFocus();
    expect(target).toHaveAccessibleDescription(description);
    // Tab never stops on the card's own element, which a screen reader presents as nothing.
    expect(card()).toHaveAttribute('tabindex', '-1');
  });

  it('keeps the card’s digit and Escape keys on the control it lands on', async () => {
    const { client } = mount(<ApprovalCard approval={TWO} task={T1} docked />, { answerTask: () => T1 });
    focus_pending_card();
    fireEvent.keyDown(document.activeElement!, { key: '2' });
    await settle();
    expect(calls(client, 'answerTask')).toEqual([['t1', 'Jest']]);
  });
});

describe('the prompt box handed the focus', () => {
  const box = () => document.querySelector<HTMLTextAreaElement>('[data-vantrel-prompt]')!;
  const frames = async (n: number) => {
    for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(r));
  };

  // A redraw that drops the focus hands it to the box there now; the user putting it down keeps it down.
  it.each([
    ['the box is swapped for another', () => box().replaceWith(box().cloneNode()), 'the new box'],
    ['the box is switched off for a moment', () => {
      const was = box();
      was.disabled = true;
      was.blur();
      setTimeout(() => { was.disabled = false; }, 30);
    }, 'the new box'],
    ['the user clicks the page', () => box().blur(), 'the page'],
  ])('%s', async (_, change, expected) => {
    document.body.innerHTML = '<textarea aria-label="Prompt" data-vantrel-prompt=""></textarea>';
    focus_prompt_box();
    expect(box()).toHaveFocus();
    change();
    await frames(6);
    await new Promise((r) => setTimeout(r, 40));
    await frames(3);
    if (expected === 'the page') expect(document.activeElement).toBe(document.body);
    else expect(box()).toHaveFocus();
  });
});
