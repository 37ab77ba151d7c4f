import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { CrewPlanRecord } from '../../api/records/crew';
import type { Lane, LaneState } from '../../model/crew/progress';
import { task as taskOf } from '../../model/fixtures';
import { CREW, cut, is, seq_of } from '../../model/recorded-runs.fixture';
import type { SupervisorEvent, Task } from '../../model/records';
import { focus_pending_card } from '../../conversation/cards';
import { fake_client, type FakeClient } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { choose_crew_member, read_crew_feed } from './crew-feed';
import { CrewBoard, CrewHome, CrewLane, CrewPlan, CrewReport, HelperFaces, LaneControls } from './crew-seams';
import { is_current_model } from './crew-texts';

const helper = (id: string, name: string, role: 'coder' | 'tester' | 'scribe', over: Partial<CrewPlanRecord['helpers'][number]> = {}) => ({
  id,
  name,
  role,
  title: `${name}'s part`,
  task: `Do ${name}'s part`,
  files: ['src/a.ts', 'src/b.ts', 'src/c.ts', 'src/d.ts'],
  acceptance: [],
  difficulty: 'easy' as const,
  model: 'local:qwen2.5-coder',
  modelLabel: 'qwen2.5-coder',
  local: true,
  pinned: false,
  costUsd: 0.05,
  ...over,
});

const PLAN: CrewPlanRecord = {
  goal: 'Add a settings page',
  lead: { name: 'Juno', colour: 'violet', look: 'crown' },
  helpers: [helper('h1', 'Mika', 'coder'), helper('h2', 'Tove', 'tester', { modelLabel: null, local: false }), helper('h3', 'Ravi', 'scribe')],
  atOnce: 2,
  source: 'planner',
  oneAgentWhy: null,
  reviewer: null,
  steps: ['Split the work', 'Merge and check'],
  estMinutes: 9,
  estCostUsd: 0.42,
  reviewCostUsd: 0.18,
  budgetUsd: 2,
  outward: [],
  risk: 'low',
  autoStart: { start: false, why: 'it changes two places at once.' },
  changes: [],
  said: [],
};

const crewTask = (over: Partial<Task> = {}): Task =>
  taskOf({ id: 't1', state: 'plan_approval', crew: { status: 'waiting', startedBy: null, changes: [] }, ...over } as Partial<Task> & { id: string });

function mount(node: ReactNode, client: FakeClient = fake_client(), tasks: Task[] = []) {
  const store = new VantrelStore(client);
  store.set({ status: 'online', tasks });
  const view = render(<StoreProvider store={store}>{node}</StoreProvider>);
  return { store, client, ...view };
}

const flush = () => act(async () => {});
const calls = (client: FakeClient, name: string) => client.calls.filter(([n]) => n === name).map(([, args]) => args);

afterEach(() => {
  delete document.documentElement.dataset.layout;
});

describe('CrewPlan', () => {
  it('waits for the go: start, change and one agent, with the budget and the reason, and no Show/Hide', async () => {
    const client = fake_client({ crewTask: (_id: string, body: unknown) => ({ ...crewTask(), state: 'in_progress', _body: body }) });
    const onSolo = vi.fn();
    mount(<CrewPlan plan={PLAN} task={crewTask()} lead="Juno" waiting onSolo={onSolo} />, client);
    const plan = screen.getByRole('region', { name: "Juno's plan" });
    expect(plan).toHaveAttribute('data-vantrel-perch', 'crew-plan');
    expect(within(plan).getByText('Plan: Add a settings page')).toBeInTheDocument();
    expect(within(plan).getByText('3 helpers · 2 at once')).toBeInTheDocument();
    expect(within(plan).getByText('about 9 min')).toBeInTheDocument();
    expect(within(plan).queryByRole('button', { name: /^(Show|Hide)$/ })).toBeNull();
    // open while waiting: the helper cards, the first three files, the model chips and the steps
    expect(within(plan).getByText('Tester · Tove\'s part')).toBeInTheDocument();
    expect(within(plan).getAllByText('src/a.ts, src/b.ts, src/c.ts')).toHaveLength(3);
    expect(within(plan).getAllByText('qwen2.5-coder · local')).toHaveLength(2);
    expect(within(plan).getByText('chosen when it starts')).toBeInTheDocument();
    expect(within(plan).getAllByText('~$0.05')).toHaveLength(3);
    expect(within(plan).getByText('Merge and check')).toBeInTheDocument();
    expect(within(plan).getByText('Budget for this run: $2.00 · est. $0.42 (Claude review)')).toBeInTheDocument();
    expect(within(plan).getByText('Waiting for your go: it changes two places at once.')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Change the plan' }));
    const box = screen.getByRole('textbox', { name: 'What should change in the plan' });
    expect(box).toHaveAttribute('placeholder', 'e.g. "give the tests to Claude", "drop Ravi"');
    fireEvent.change(box, { target: { value: 'drop Ravi' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ask Juno' }));
    await flush();
    expect(screen.queryByRole('textbox', { name: 'What should change in the plan' })).toBeNull();
    expect(document.activeElement).toHaveAccessibleName('Change the plan');

    fireEvent.click(screen.getByRole('button', { name: 'Do it as one agent' }));
    await flush();
    expect(calls(client, 'crewTask').map((a) => a[1])).toEqual([{ action: 'change', message: 'drop Ravi' }, { action: 'solo' }]);
    expect(onSolo).toHaveBeenCalledTimes(1);
  });

  it('while waiting is the card the jump key reaches, and after the go the focus moves on to the prompt box', async () => {
    const client = fake_client({ crewTask: () => ({ ...crewTask(), state: 'in_progress' }) });
    const session = (waiting: boolean) => (
      <div>
        <CrewPlan plan={PLAN} task={crewTask()} lead="Juno" waiting={waiting} />
        <textarea aria-label="Prompt" data-vantrel-prompt="" />
      </div>
    );
    const { store, rerender } = mount(session(true), client);
    expect(focus_pending_card()).toBe(true);
    expect(screen.getByRole('button', { name: 'Start the crew' })).toHaveFocus();
    fireEvent.click(screen.getByRole('button', { name: 'Start the crew' }));
    await flush();
    expect(document.activeElement).not.toBe(document.body);
    rerender(<StoreProvider store={store}>{session(false)}</StoreProvider>);
    await vi.waitFor(() => expect(screen.getByRole('textbox', { name: 'Prompt' })).toHaveFocus());
  });

  it('shows a failed go as an alert and keeps the plan waiting', async () => {
    const client = fake_client({
      crewTask: () => {
        throw new Error('The plan is not waiting for your go');
      },
    });
    const onSolo = vi.fn();
    mount(<CrewPlan plan={PLAN} task={crewTask()} lead="Juno" waiting onSolo={onSolo} />, client);
    fireEvent.click(screen.getByRole('button', { name: 'Do it as one agent' }));
    await flush();
    expect(screen.getByRole('alert')).toHaveTextContent('The plan is not waiting for your go');
    expect(onSolo).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Start the crew' })).toBeEnabled();
  });

  it.each([
    ['started on its own', { status: 'started', startedBy: 'auto', changes: [] }, 'Started on its own: it changes two places at once.'],
    ['started by the user', { status: 'started', startedBy: 'user', changes: [] }, 'You started the crew.'],
    ['planning again', { status: 'planning', startedBy: null, changes: ['drop Ravi'] }, 'Juno is planning again with your change…'],
  ] as const)('once going, notes how it started (%s), folded with Show', (_name, crew, note) => {
    mount(<CrewPlan plan={PLAN} task={crewTask({ state: 'in_progress', crew: { ...crew, changes: [...crew.changes] } })} lead="Juno" waiting={false} />);
    expect(screen.getByText(note)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Start the crew' })).toBeNull();
    expect(screen.queryByText('Tester · Tove\'s part')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(screen.getByText('Tester · Tove\'s part')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Hide' })).toHaveAttribute('aria-expanded', 'true');
  });

  it('with one helper and no reason says one agent is enough and lists no helpers (chat layout)', () => {
    document.documentElement.dataset.layout = 'chat';
    const one = { ...PLAN, helpers: [PLAN.helpers[0]!], said: ['Small enough for one.', 'Starting soon.'] };
    mount(<CrewPlan plan={one} task={crewTask({ state: 'in_progress', crew: { status: 'started', startedBy: 'user', changes: [] } })} lead="Juno" waiting={false} />);
    expect(screen.getByText('One agent is enough for this.')).toBeInTheDocument();
    expect(screen.getByText('one agent')).toBeInTheDocument();
    expect(screen.queryByText('Who does what')).toBeNull();
    expect(screen.getByText('Juno · lead')).toBeInTheDocument();
    expect(screen.getByText('Juno: Small enough for one. Starting soon.')).toBeInTheDocument();
  });

  it('folded in the chat layout, lists who does what, then the lead', () => {
    document.documentElement.dataset.layout = 'chat';
    mount(<CrewPlan plan={PLAN} task={crewTask({ state: 'in_progress', crew: { status: 'started', startedBy: 'user', changes: [] } })} lead="Juno" waiting={false} />);
    const list = screen.getByText('Who does what').nextElementSibling as HTMLElement;
    expect([...list.querySelectorAll('li')].map((li) => li.textContent)).toEqual([
      '✓ Mika → Mika\'s part · src/a.ts',
      '✓ Tove → Tove\'s part · src/a.ts',
      '✓ Ravi → Ravi\'s part · src/a.ts',
      '✓ Then me → merge, run the checks, review',
    ]);
  });
});

describe('is_current_model', () => {
  it.each([
    ['qwen', 'qwen', true],
    ['local:qwen', 'qwen', true],
    ['ollama:qwen', 'qwen', true],
    ['local:qwen2.5', 'qwen', false],
    ['qwen2', 'qwen', false],
    ['myqwen', 'qwen', false],
    ['claude:sonnet', 'qwen', false],
    ['qwen', null, false],
  ])('%s against %s: %s', (ref, current, want) => {
    expect(is_current_model(ref, current)).toBe(want);
  });
});

describe('LaneControls', () => {
  const MODELS = [
    { ref: 'qwen', label: 'Qwen plain', local: true },
    { ref: 'local:qwen', label: 'Qwen local', local: true },
    { ref: 'local:qwen2.5', label: 'Qwen 2.5', local: true },
    { ref: 'claude:sonnet', label: 'Claude Sonnet', local: false },
  ];
  const lane = (state: LaneState) => ({ helper: { id: 'h1', name: 'Mika' }, state, model: 'qwen' }) as Lane;
  const menuItems = () => screen.getAllByRole('menuitem').map((b) => b.textContent);

  it.each<[LaneState, string[] | null]>([
    ['planned', null],
    ['done', null],
    ['failed', null],
    ['stopped', null],
    ['working', ['Pause Mika', 'Tell Mika…', 'Start now on Qwen 2.5', 'Start now on Claude Sonnet', 'Stop Mika']],
    ['asking', ['Pause Mika', 'Tell Mika…', 'Start now on Qwen 2.5', 'Start now on Claude Sonnet', 'Stop Mika']],
    ['paused', ['Resume Mika', 'Tell Mika…', 'Start now on Qwen 2.5', 'Start now on Claude Sonnet', 'Stop Mika']],
  ])('a %s lane offers %j', (state, want) => {
    mount(<LaneControls lane={lane(state)} taskId="t1" models={MODELS} />);
    const button = screen.queryByRole('button', { name: "Mika's controls" });
    if (want === null) {
      expect(button).toBeNull();
      return;
    }
    fireEvent.click(button!);
    expect(screen.getByRole('menu', { name: 'What Mika does' })).toBeInTheDocument();
    expect(menuItems()).toEqual(want);
  });

  it('sends each action for the helper, closes on success and keeps the menu with the error on failure', async () => {
    let fail = false;
    const client = fake_client({
      crewHelperAction: () => {
        if (fail) throw new Error('Mika has finished');
        return { live: true, helpers: [], proposal: null, models: [] };
      },
    });
    mount(<LaneControls lane={lane('working')} taskId="t1" models={MODELS} />, client);
    const open = () => fireEvent.click(screen.getByRole('button', { name: "Mika's controls" }));

    open();
    expect(document.activeElement).toHaveTextContent('Pause Mika');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Start now on Claude Sonnet' }));
    await flush();
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toHaveAccessibleName("Mika's controls");

    open();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Tell Mika…' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'For Mika alone, after its current step' }), { target: { value: 'Keep the old flag' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await flush();
    expect(screen.queryByRole('menu')).toBeNull();

    fail = true;
    open();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Stop Mika' }));
    await flush();
    expect(screen.getByRole('alert')).toHaveTextContent('Mika has finished');
    expect(screen.getByRole('menu')).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();

    expect(calls(client, 'crewHelperAction')).toEqual([
      ['t1', 'h1', { action: 'model', model: 'claude:sonnet' }],
      ['t1', 'h1', { action: 'steer', text: 'Keep the old flag' }],
      ['t1', 'h1', { action: 'stop' }],
    ]);
  });

  it('walks the menu with the arrow keys, wrapping', () => {
    mount(<LaneControls lane={lane('paused')} taskId="t1" models={[]} />);
    fireEvent.click(screen.getByRole('button', { name: "Mika's controls" }));
    const menu = screen.getByRole('menu');
    const keys = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp'];
    const seen = keys.map((key) => {
      fireEvent.keyDown(menu, { key });
      return document.activeElement?.textContent;
    });
    expect(seen).toEqual(['Tell Mika…', 'Stop Mika', 'Resume Mika', 'Stop Mika']);
  });
});

describe('CrewLane', () => {
  const roster = { lead: { name: 'Juno', colour: 'violet' as const, look: 'none' as const, role: 'Lead' }, helpers: [] };
  const lane = (model: string, state: LaneState = 'working') =>
    ({
      helper: { id: 'h1', name: 'Mika', role: 'coder', title: 'Make the change', task: 'Change the flag', local: true, modelLabel: 'qwen', difficulty: 'easy' },
      state, model, files: 2, costUsd: 0.5, summary: null, stepId: 's', subagents: [], doing: 'editing src/a.ts', thinking: 'Which flag?',
      elapsedMs: 65_000, progress: 0.4, mood: 'working',
    }) as unknown as Lane;
  const MODELS = [{ ref: 'local:qwen', label: 'Qwen', local: true }, { ref: 'claude:sonnet', label: 'Claude Sonnet', local: false }];

  it.each([
    ['on its local model', 'qwen', 'qwen · local · 2 files · 1m 05s · $0.50'],
    ['moved to a cloud model', 'sonnet', 'sonnet · 2 files · 1m 05s · $0.50'],
  ])('reads its meta line %s', (_name, model, meta) => {
    mount(<CrewLane lane={lane(model)} taskId="t1" roster={roster} models={MODELS} />);
    expect(screen.getByText(meta)).toBeInTheDocument();
    expect(screen.getByText('Thinking: Which flag?')).toBeInTheDocument();
  });

  it('a done lane drops its thinking line and its controls', () => {
    mount(<CrewLane lane={lane('qwen', 'done')} taskId="t1" roster={roster} models={MODELS} />);
    expect(screen.queryByText('Thinking: Which flag?')).toBeNull();
    expect(screen.queryByRole('button', { name: "Mika's controls" })).toBeNull();
    expect(screen.getByRole('meter', { name: "Mika's progress" })).toHaveAttribute('aria-valuenow', '40');
  });
});

describe('CrewBoard over the recorded crew run', () => {
  const plan = CREW.plan as unknown as CrewPlanRecord;
  const working = seq_of(CREW, is.message('thinking', (m) => m.text === 'Which cases does the toggle need?'));
  const proposal = {
    name: 'Pia', colour: 'rose', look: 'bow', role: 'tester', title: 'Check the page at phone width',
    task: 'Open the page at 375 px.', files: ['src/styles.css'], difficulty: 'easy', ask: 'phones',
  } as const;
  const proposing = (events: SupervisorEvent[], taskId: string): SupervisorEvent[] => {
    const merge = events.find((e) => e.type === 'step.started' && e.data.step.kind === 'merge') as Extract<SupervisorEvent, { type: 'step.started' }>;
    const last = events.at(-1)!;
    return [...events, { ...last, seq: last.seq + 1, type: 'step.progress', data: { taskId, stepId: merge.data.step.id, message: { type: 'crew_helpers', helpers: [], proposal } } } as unknown as SupervisorEvent];
  };

  beforeEach(() => vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'Date'] }));
  afterEach(() => vi.useRealTimers());

  it('draws a lane per helper with its perch, reads the helpers once while the clock ticks, and pauses all', async () => {
    const { task, events } = cut(CREW, working);
    const client = fake_client({
      crewHelpers: () => ({ live: true, helpers: [], proposal: null, models: [{ ref: 'local:llama3.1', label: 'llama3.1', local: true }] }),
      pauseTask: () => ({ ...task, pausedAt: task.updatedAt }),
    });
    mount(<CrewBoard task={task} lead="Juno" events={events} plan={plan} detail={null} />, client);
    await flush();
    const board = screen.getByRole('region', { name: 'Crew board' });
    expect(board).toHaveAttribute('data-vantrel-perch', 'crew-board');
    expect(within(board).getByText('2 working')).toBeInTheDocument();
    expect(within(board).getByText('1 waiting for a slot')).toBeInTheDocument();
    const lanes = within(board).getAllByRole('article');
    expect(lanes.map((l) => l.getAttribute('data-vantrel-perch'))).toEqual([`lane:${task.id}:h1`, `lane:${task.id}:h2`, `lane:${task.id}:h3`]);
    expect(within(lanes[1]!).getByText('Thinking: Which cases does the toggle need?')).toBeInTheDocument();
    expect(within(lanes[0]!).getByRole('meter', { name: "Mika's progress" })).toBeInTheDocument();
    expect(within(lanes[2]!).queryByRole('meter')).toBeNull();
    expect(within(lanes[0]!).getByText(/^qwen2\.5-coder · local · 1 file · /)).toBeInTheDocument();
    expect(within(board).getByText('Then: Juno merges')).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTime(3000));
    expect(client.count('crewHelpers')).toBe(1);
    fireEvent.click(within(lanes[0]!).getByRole('button', { name: "Mika's controls" }));
    expect(screen.getByRole('menuitem', { name: 'Start now on llama3.1' })).toBeInTheDocument();

    fireEvent.click(within(board).getByRole('button', { name: 'Pause all' }));
    await flush();
    expect(client.count('pauseTask')).toBe(1);

    const feed = read_crew_feed();
    expect(feed?.taskId).toBe(task.id);
    expect(feed?.lanes.map((l) => [l.name, l.petState, l.perch])).toEqual([
      ['Mika', 'working', `lane:${task.id}:h1`],
      ['Tove', 'working', `lane:${task.id}:h2`],
      ['Ravi', 'waiting for a slot', `lane:${task.id}:h3`],
    ]);
  });

  it('marks a member chosen on the pets\' strip for 1.6 s, and falls back to the plan without a lane', async () => {
    const { task, events } = cut(CREW, working);
    const client = fake_client({ crewHelpers: () => ({ live: true, helpers: [], proposal: null, models: [] }) });
    mount(
      <>
        <CrewPlan plan={plan} task={task} lead="Juno" waiting={false} />
        <CrewBoard task={task} lead="Juno" events={events} plan={plan} detail={null} />
      </>,
      client,
    );
    const lane = document.querySelector(`[data-vantrel-perch="lane:${task.id}:h2"]`)!;
    expect(choose_crew_member(task.id, 'h2')).toBe(lane.querySelector('[data-vantrel-perch^="crew-row:"]'));
    expect(lane).toHaveAttribute('data-chosen');
    await act(async () => vi.advanceTimersByTime(1599));
    expect(lane).toHaveAttribute('data-chosen');
    await act(async () => vi.advanceTimersByTime(1));
    expect(lane).not.toHaveAttribute('data-chosen');
    expect(choose_crew_member(task.id, 'lead')).toHaveAttribute('data-vantrel-perch', 'crew-plan');
  });

  it('shows the lead\'s newest proposal from the events and adds or dismisses it', async () => {
    const { task, events } = cut(CREW, working);
    const client = fake_client({
      crewHelpers: () => ({ live: true, helpers: [], proposal: null, models: [] }),
      addCrewHelper: () => ({ live: true, helpers: [], proposal: null, models: [] }),
    });
    mount(<CrewBoard task={task} lead="Juno" events={proposing(events, task.id)} plan={plan} detail={null} />, client);
    const brief = screen.getByRole('group', { name: "Juno's brief for Pia" });
    expect(within(brief).getByText('Files: src/styles.css')).toBeInTheDocument();
    expect(within(brief).getByText('Tester')).toBeInTheDocument();
    fireEvent.click(within(brief).getByRole('button', { name: 'Add Pia' }));
    await flush();
    expect(screen.queryByRole('group', { name: "Juno's brief for Pia" })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: '+ Add helper' }));
    const box = screen.getByRole('textbox', { name: 'What the new helper does' });
    expect(box).toHaveAttribute('placeholder', 'What should the new helper do? Juno writes the brief.');
    fireEvent.change(box, { target: { value: 'Check the page on a phone' } });
    fireEvent.click(screen.getByRole('button', { name: 'Ask Juno' }));
    await flush();
    expect(calls(client, 'addCrewHelper').map((a) => a[1])).toEqual([{ action: 'confirm' }, { action: 'propose', ask: 'Check the page on a phone' }]);
  });

  it('draws nothing for a plan of one helper or outside the helpers\' phases, and no pause or add controls once the helpers are done', () => {
    const { task, events } = cut(CREW, Number.MAX_SAFE_INTEGER);
    const one = { ...plan, helpers: plan.helpers.slice(0, 1) };
    for (const [p, state] of [[one, 'checks'], [plan, 'plan_approval'], [plan, 'done']] as const) {
      const { unmount } = mount(<CrewBoard task={{ ...task, state }} lead="Juno" events={events} plan={p} detail={null} />);
      expect(screen.queryByRole('region', { name: 'Crew board' }), `${p.helpers.length} helpers, ${state}`).toBeNull();
      unmount();
    }
    mount(<CrewBoard task={{ ...task, state: 'checks' }} lead="Juno" events={events} plan={plan} detail={null} />);
    expect(screen.getByText('3 done')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Pause all' })).toBeNull();
    expect(screen.queryByRole('button', { name: '+ Add helper' })).toBeNull();
    expect(screen.queryByRole('button', { name: /controls$/ })).toBeNull();
  });
});

describe('CrewReport', () => {
  const plan = CREW.plan as unknown as CrewPlanRecord;
  const end = cut(CREW, Number.MAX_SAFE_INTEGER);
  const withConflicts = (n: number): SupervisorEvent[] =>
    end.events.map((e) =>
      e.type === 'step.finished' && e.data.step.kind === 'merge' ? ({ ...e, data: { ...e.data, step: { ...e.data.step, error: `${n} conflicting files` } } } as SupervisorEvent) : e,
    );

  it.each([
    [1, '1 conflict'],
    [2, '2 conflicts'],
  ])('reads %i conflicting files as "%s", with a row per helper and the lead', (n, tile) => {
    mount(<CrewReport plan={plan} task={end.task} detail={undefined} events={withConflicts(n)} lead="Juno" now={Date.parse(end.task.updatedAt)} />);
    const report = screen.getByRole('region', { name: 'What each helper did' });
    const tiles = [...report.querySelectorAll('.crew-tile')].map((t) => t.textContent);
    expect(tiles).toEqual(['$0 spent', '100% of tokens on local models', '0 Claude calls', tile, '4 files changed']);
    const rows = within(report).getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('rowheader')[0]!.textContent)).toEqual(['MMikaMake the change', 'TToveWrite the tests', 'RRaviUpdate the docs', 'JJunolead']);
    expect(within(rows[0]!).getByText('✓ 1 check')).toHaveClass('crew-tone--success');
    expect(within(rows[3]!).getByText('Planned, merged, checked and had it reviewed.')).toBeInTheDocument();
    expect(within(report).getByText('spent')).toBeInTheDocument();
  });

  it('is not shown before the crew is ready', () => {
    mount(<CrewReport plan={plan} task={{ ...end.task, state: 'checks' }} detail={undefined} events={end.events} lead="Juno" now={0} />);
    expect(screen.queryByRole('region', { name: 'What each helper did' })).toBeNull();
  });
});

describe('HelperFaces', () => {
  it.each([
    [1, null],
    [3, '3 helpers'],
  ])('with %i helpers: %s', (n, label) => {
    mount(<HelperFaces plan={{ ...PLAN, helpers: PLAN.helpers.slice(0, n) }} />);
    if (label) expect(screen.getByRole('img', { name: label })).toBeInTheDocument();
    else expect(screen.queryByRole('img')).toBeNull();
  });
});

describe('CrewHome', () => {
  const handlers = () => ({ onExample: vi.fn(), onSolo: vi.fn(), onOpen: vi.fn(), onInbox: vi.fn() });

  it('puts an example\'s whole text into the composer and switches to solo', () => {
    const h = handlers();
    mount(<CrewHome lead={{ name: 'Juno', colour: 'violet' }} prompt={<textarea aria-label="Describe the goal for the crew" />} {...h} />);
    expect(screen.getByRole('img', { name: 'Juno, the lead' })).toHaveAttribute('data-vantrel-perch', 'crew-home');
    expect(screen.getByRole('heading', { name: 'What should the crew work on?' })).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Describe the goal for the crew' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Split Give packages/api and packages/ui a README each' }));
    expect(h.onExample).toHaveBeenCalledWith('Give packages/api and packages/ui a README each:\n- packages/api/README.md\n- packages/ui/README.md');
    fireEvent.click(screen.getByRole('button', { name: 'Solo' }));
    expect(h.onSolo).toHaveBeenCalled();
    expect(screen.getByText(/Switch to/)).toBeInTheDocument();
  });

  it('lines up the crew under the lead, names picked around the lead\'s', () => {
    mount(<CrewHome lead={{ name: 'Patch', colour: 'sky' }} {...handlers()} />);
    const lineup = screen.getByRole('heading', { name: 'The crew' }).parentElement!;
    const members = [...lineup.querySelectorAll('li')].map((li) => li.textContent);
    expect(members[0]).toBe('PPatchLead');
    expect(members).toHaveLength(6);
    expect(members.slice(1).every((m) => !m?.includes('Patch'))).toBe(true);
  });

  it('in the chat layout, opens the crews at work in the sidebar\'s order and the inbox for those that need the user', async () => {
    document.documentElement.dataset.layout = 'chat';
    const crew: Task['crew'] = { status: 'started', startedBy: 'user', changes: [] };
    const tasks = [
      taskOf({ id: 'a', title: 'Add a page', crew, lead: { name: 'Juno', colour: 'violet', look: 'none' }, updatedAt: '2025-01-01T10:05:00.000Z' }),
      taskOf({ id: 'b', title: 'Fix the tests', crew, state: 'blocked_on_user', lead: { name: 'Flint', colour: 'ember', look: 'none' }, updatedAt: '2025-01-01T10:01:00.000Z' }),
      taskOf({ id: 'c', title: 'Done already', crew, state: 'done' }),
      taskOf({ id: 'd', title: 'Solo work' }),
    ] as Task[];
    const client = fake_client({ getTask: (id: string) => ({ task: tasks.find((t) => t.id === id), steps: [], artifacts: [], approvals: [] }) });
    const h = handlers();
    mount(<CrewHome lead="Juno" {...h} />, client, tasks);
    await flush();
    const work = screen.getByRole('heading', { name: 'Helpers at work' }).parentElement!.parentElement!;
    const cards = within(work).getAllByRole('button').filter((b) => b.className === 'crew-at-work');
    expect(cards.map((b) => b.getAttribute('aria-label'))).toEqual(['Flint, needs you: Fix the tests', 'Juno, working: Add a page']);
    fireEvent.click(cards[1]!);
    expect(h.onOpen).toHaveBeenCalledWith('a');
    fireEvent.click(within(work).getByRole('button', { name: '1 need you' }));
    expect(h.onInbox).toHaveBeenCalled();
    expect(screen.queryByRole('heading', { name: 'The crew' })).toBeNull();
  });
});
