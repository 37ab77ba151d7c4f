import { afterEach, describe, expect, it, vi } from 'vitest';

import { settings_place_label } from '../settings-model';
import {
  choose_cloud,
  choose_step,
  default_progress,
  dismiss_setup,
  endpoints_besides_claude,
  finish_checks,
  finish_step,
  parse_progress,
  progress_label,
  SETUP_KEY,
  SETUP_STEPS,
  setup_finished,
  setup_progress,
  should_open_setup,
  skip_label,
  skip_step,
  step_back,
  write_setup_progress,
  type SetupProgress,
  type StepId,
  type StepState,
} from './setup-progress';

/** Progress with the given steps marked (the rest todo), at `current`. */
function at(current: StepId, marks: Partial<Record<StepId, StepState>> = {}): SetupProgress {
  const p = default_progress();
  return { ...p, current, steps: { ...p.steps, ...marks } };
}

const ALL_DONE = Object.fromEntries(SETUP_STEPS.map((s) => [s.id, 'done'])) as Record<StepId, StepState>;

describe('reading the stored progress', () => {
  it.each([
    ['nothing stored', undefined, default_progress()],
    ['not an object', 'checks', default_progress()],
    ['an array', [1, 2], default_progress()],
    [
      'an unknown current step and a state that is not one of the three',
      { current: 'nope', steps: { image: 'finished', claude: 'skipped', extra: 'done' } },
      at('checks', { claude: 'skipped' }),
    ],
    ['dismissed other than exactly true', { dismissed: 'yes', demoTaskId: 42 }, default_progress()],
    [
      'every value well formed',
      { current: 'git', steps: { checks: 'done' }, dismissed: true, demoTaskId: 't-9' },
      { ...at('git', { checks: 'done' }), dismissed: true, demoTaskId: 't-9' },
    ],
  ])('%s', (_what, stored, expected) => {
    expect(parse_progress(stored)).toEqual(expected);
  });

  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it('round-trips through local storage and starts over from unreadable JSON', () => {
    write_setup_progress(at('phone', { checks: 'skipped' }));
    expect(setup_progress()).toEqual(at('phone', { checks: 'skipped' }));
    localStorage.setItem(SETUP_KEY, '{not json');
    expect(setup_progress()).toEqual(default_progress());
  });

  it('ignores a storage that refuses to read or write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(() => write_setup_progress(default_progress())).not.toThrow();
    expect(setup_progress()).toEqual(default_progress());
  });
});

describe('moving between steps', () => {
  it.each([
    // [from, marks before, mark, current after]
    ['checks', {}, 'done', 'image'],
    ['claude', { chatgpt: 'done', endpoint: 'skipped' }, 'done', 'git'],
    // Steps 1 and 2 still todo: on to the first later todo, not back to them.
    ['claude', { checks: 'todo', image: 'todo' }, 'done', 'chatgpt'],
    // No later todo: the step right after.
    ['git', { preset: 'done', phone: 'done', demo: 'done' }, 'skipped', 'preset'],
    ['demo', {}, 'done', 'demo'],
  ] as const)('finishing %s (with %j) as %s goes to %s', (from, marks, mark, next) => {
    const after = finish_step(at(from, marks), mark);
    expect(after.current).toBe(next);
    expect(after.steps[from]).toBe(mark);
  });

  it('finishes the guide on the last step when every earlier one is done', () => {
    const after = finish_step(at('demo', { ...ALL_DONE, demo: 'todo' }), 'done');
    expect([after.current, setup_finished(after), progress_label(after)]).toEqual(['demo', true, '9 of 9 steps done or skipped']);
  });

  it('only changes the current step when choosing a step or going back, and stays on the first', () => {
    const p = at('git', { checks: 'done' });
    expect(choose_step(p, 'image')).toEqual({ ...p, current: 'image' });
    expect(step_back(p)).toEqual({ ...p, current: 'endpoint' });
    expect(step_back(at('checks'))).toEqual(at('checks'));
  });

  it('skips for now, and on the last step skips and closes', () => {
    expect([skip_label(at('phone')), skip_step(at('phone'))]).toEqual([
      'Skip for now',
      { progress: at('demo', { phone: 'skipped' }), close: false },
    ]);
    expect([skip_label(at('demo')), skip_step(at('demo'))]).toEqual([
      'Skip and finish',
      { progress: at('demo', { demo: 'skipped' }), close: true },
    ]);
  });

  it.each([
    ['both image checks ok', ['ok', 'ok'], 'done', 'claude'],
    ['one image check warning', ['ok', 'warn'], 'todo', 'image'],
    ['an image check missing', ['ok', null], 'todo', 'image'],
  ])('continuing the system checks with %s', (_what, [sandbox, gateway], image, next) => {
    const checks = [
      { id: 'runtime', status: 'ok' },
      { id: 'sandbox.image', status: sandbox! },
      ...(gateway ? [{ id: 'gateway.image', status: gateway }] : []),
    ];
    const after = finish_checks(at('checks'), checks);
    expect([after.steps.checks, after.steps.image, after.current]).toEqual(['done', image, next]);
  });

  it('skips the cloud-model step at once when ChatGPT is chosen, and stays for the others', () => {
    const after = choose_cloud(at('claude'), 'chatgpt');
    expect([after.steps.claude, SETUP_STEPS.find((s) => s.id === after.current)?.title]).toEqual(['skipped', 'ChatGPT and Codex']);
    expect(choose_cloud(at('claude'), 'api_key')).toEqual(at('claude'));
  });

  it('names where each step is changed later', () => {
    expect(SETUP_STEPS.map((s) => settings_place_label(s.place))).toEqual([
      'Advanced › System and sandbox',
      'Advanced › System and sandbox',
      'Models › Claude',
      'Models › ChatGPT and Codex',
      'Models › Local models',
      'Connections › Git hosts and repos',
      'Models › Who does what',
      'Phone & chat',
      'Advanced › System and sandbox',
    ]);
  });
});

describe('should_open_setup', () => {
  it.each([
    ['a new installation', ['claude'], default_progress(), true],
    ['no endpoints at all', [], default_progress(), true],
    ['halfway through', ['claude'], at('git', { checks: 'done', image: 'skipped' }), true],
    ['an endpoint besides claude', ['claude', 'lab'], default_progress(), false],
    ['a claude account alongside', ['claude', 'claude@work'], default_progress(), false],
    ['the guide closed', ['claude'], dismiss_setup(default_progress()), false],
    ['every step done or skipped', ['claude'], at('demo', { ...ALL_DONE, phone: 'skipped' }), false],
  ])('%s', (_what, names, progress, open) => {
    expect(should_open_setup(endpoints_besides_claude(names), progress)).toBe(open);
  });
});
