import { describe, expect, it } from 'vitest';

import { preset_options } from '../model/model-refs';
import {
  can_save,
  duration_text,
  invalid_hint,
  model_options,
  nest_changes,
  parse_field,
  running_value,
  save_label,
  settings_form,
  type SettingsViewLike,
} from './settings-form';
import { CLAUDE_EFFORT_FIELD, field_of, section_fields } from './settings-model';

const field = (key: string) => field_of(key)!;

describe('parse_field', () => {
  it.each([
    // [key, typed, parsed value or 'invalid']
    ['workers.parallel', '12.5', 'invalid'],
    // Leading zeros read as decimal: 033 is 33, which is past the 32 slots.
    ['workers.parallel', '033', 'invalid'],
    ['workers.parallel', '032', 32],
    ['limits.max_time_min', '033', 33],
    ['workers.parallel', ' 7 ', 7],
    ['workers.parallel', '40', 'invalid'],
    ['workers.parallel', '0', 'invalid'],
    ['workers.parallel', '', 'invalid'],
    ['workers.parallel', '-3', 'invalid'],
    ['workers.parallel', '1e1', 'invalid'],
    ['limits.max_time_min', '0', 0],
    ['limits.max_time_min', '35001', 'invalid'],
    ['budgets.api_usd_per_task', '$ 2.50', 2.5],
    ['budgets.api_usd_per_task', '$3', 3],
    ['budgets.api_usd_per_task', '  ', null],
    ['budgets.api_usd_per_task', '', null],
    ['budgets.api_usd_per_task', '2,50', 'invalid'],
    ['budgets.api_usd_per_task', '2.', 'invalid'],
    ['budgets.api_usd_per_task', '2.505', 'invalid'],
    ['budgets.api_usd_per_task', '99999999999999999999', 'invalid'],
    ['budgets.api_usd_per_task', '1000000.05', 1000000.05],
    ['budgets.api_usd_per_task', '-1', 'invalid'],
    ['budgets.api_usd_per_task', 'ten', 'invalid'],
    ['roles.coder.fast', '  ', null],
    ['roles.coder.fast', ' ollama:qwen ', 'ollama:qwen'],
    ['routing.plan_approval', 'medium', 'medium'],
    ['routing.plan_approval', '', 'invalid'],
    ['routing.plan_approval', 'sometimes', 'invalid'],
    ['claude.effort', '', null],
    ['claude.effort', 'xhigh', 'xhigh'],
    ['preset', 'balanced', 'balanced'],
    ['preset', '', 'invalid'],
  ])('%s typed %j gives %j', (key, typed, expected) => {
    const parsed = parse_field(field(key), typed);
    expect(parsed.ok ? parsed.value : 'invalid').toEqual(expected);
  });

  it('reads a toggle from its check state', () => {
    expect(parse_field(field('routing.spread_helpers'), true)).toEqual({ ok: true, value: true });
    expect(parse_field(field('routing.spread_helpers'), false)).toEqual({ ok: true, value: false });
  });
});

const VIEW: SettingsViewLike = {
  current: {
    workers: { parallel: 4 },
    budgets: { api_usd_per_task: 2, api_usd_per_day: null },
    roles: { coder: { fast: 'ollama:qwen' } },
    routing: { spread_helpers: false },
  },
  saved: { workers: { parallel: 6 } },
  restartRequired: true,
};

const FIELDS = [...section_fields('workers'), ...section_fields('budgets'), ...section_fields('fast'), field('routing.spread_helpers')];
const row = (form: ReturnType<typeof settings_form>, key: string) => form.rows.find((r) => r.field.key === key)!;

describe('settings_form', () => {
  it('starts from the saved value, else the running one, with nothing to save', () => {
    const form = settings_form(FIELDS, VIEW, {});
    expect(FIELDS.map((f) => row(form, f.key).input)).toEqual(['6', '2', '', 'ollama:qwen', false]);
    expect(row(form, 'workers.parallel')).toMatchObject({ pendingRestart: true, edited: false, running: '4' });
    expect(row(form, 'budgets.api_usd_per_task')).toMatchObject({ pendingRestart: false, running: '$2.00' });
    expect([form.changeCount, form.invalidCount, save_label(0, false), can_save(form, false)]).toEqual([0, 0, 'Save', false]);
  });

  it('collects parsed changes as a nested object, and a cleared fast model and budget as null', () => {
    const form = settings_form(FIELDS, VIEW, {
      'workers.parallel': '032',
      'budgets.api_usd_per_task': '',
      'budgets.api_usd_per_day': '$ 2.50',
      'roles.coder.fast': '',
      'routing.spread_helpers': false,
    });
    expect(form.changes).toEqual({
      'workers.parallel': 32,
      'budgets.api_usd_per_task': null,
      'budgets.api_usd_per_day': 2.5,
      'roles.coder.fast': null,
    });
    expect(nest_changes(form.changes)).toEqual({
      workers: { parallel: 32 },
      budgets: { api_usd_per_task: null, api_usd_per_day: 2.5 },
      roles: { coder: { fast: null } },
    });
    expect(row(form, 'routing.spread_helpers').edited).toBe(false);
    expect(save_label(form.changeCount, false)).toBe('Save 4 changes');
    expect(can_save(form, false)).toBe(true);
    expect(can_save(form, true)).toBe(false);
  });

  it('counts an edit back to the view value as no change, and blocks saving while a field is invalid', () => {
    const back = settings_form(FIELDS, VIEW, { 'workers.parallel': ' 6', 'budgets.api_usd_per_task': '$2.00' });
    expect(back.changeCount).toBe(0);
    const bad = settings_form(FIELDS, VIEW, { 'workers.parallel': '40', 'budgets.api_usd_per_day': '3' });
    expect(row(bad, 'workers.parallel')).toMatchObject({ invalid: true, edited: true });
    expect([bad.changeCount, bad.invalidCount, can_save(bad, false)]).toEqual([1, 1, false]);
    expect(save_label(bad.changeCount, false)).toBe('Save 1 change');
    expect([invalid_hint(0), invalid_hint(1), invalid_hint(2)]).toEqual([null, 'Fix the marked field to save.', 'Fix the marked fields to save.']);
  });

  it('leaves a field that the view lacks and nobody edited out of parsing', () => {
    const form = settings_form([field('routing.plan_approval')], VIEW, {});
    expect(row(form, 'routing.plan_approval')).toMatchObject({ parsed: null, invalid: false, running: '—' });
    expect(form.invalidCount).toBe(0);
  });

  it('sees a budget cleared in the saved values as waiting for a restart', () => {
    const view = { ...VIEW, saved: { budgets: { api_usd_per_task: null } } };
    expect(row(settings_form(FIELDS, view, {}), 'budgets.api_usd_per_task')).toMatchObject({ input: '', pendingRestart: true });
  });
});

describe('running_value', () => {
  it.each([
    ['workers.parallel', undefined, '—'],
    ['workers.parallel', 4, '4'],
    ['budgets.api_usd_per_day', null, 'No limit'],
    ['budgets.api_usd_per_day', 2.5, '$2.50'],
    ['claude.headroom_percent', 60, '60%'],
    ['roles.coder.fast', null, 'None: the usual model'],
    ['roles.coder.fast', 'lab:qwen', 'lab:qwen'],
    ['routing.spread_helpers', true, 'On'],
    ['routing.spread_helpers', false, 'Off'],
    ['routing.plan_approval', 'medium', 'Medium- and high-risk plans'],
    ['claude.effort', null, "Claude Code's default"],
    ['limits.max_time_min', 0, 'No limit (until you stop it)'],
    ['limits.max_time_min', 720, '12 h'],
    ['limits.max_time_min', 90, '1 h 30 min'],
    ['watchdog.stuck_after_min', 0, 'Off'],
    ['watchdog.stuck_after_min', 15, '15 min'],
    ['limits.claude_max_turns', 0, 'No limit (until you stop it)'],
    ['limits.claude_max_turns', 100, '100 turns'],
    ['preset', 'offline', 'Local only'],
    ['preset', 'mine', 'mine'],
  ])('%s %j reads %j', (key, value, text) => {
    expect(running_value(key === 'claude.effort' ? CLAUDE_EFFORT_FIELD : field(key), value)).toBe(text);
  });

  it('names a preset as the main cloud model words it', () => {
    expect(running_value(field('preset'), 'claude_only', { presets: preset_options('codex') })).toBe('Codex only');
  });

  it.each([
    [0.25, '15 s'],
    [0.001, '1 s'],
    [1, '1 min'],
    [59, '59 min'],
    [60, '1 h'],
    [61, '1 h 1 min'],
  ])('duration of %d min reads %j', (minutes, text) => {
    expect(duration_text(minutes)).toBe(text);
  });
});

describe('model_options', () => {
  const endpoints = [
    { name: 'claude', health: { models: ['sonnet'] } },
    { name: 'claude@work', health: { models: ['opus'] } },
    { name: 'codex', health: { models: ['gpt'] } },
    { name: 'lab', health: { models: ['qwen', 'llama'] } },
    { name: 'down', health: null },
  ];

  it('lists none, a value no endpoint has, then every local model', () => {
    expect(model_options('old:m', endpoints).map((o) => o.value)).toEqual(['', 'old:m', 'lab:qwen', 'lab:llama']);
    expect(model_options('lab:qwen', endpoints).map((o) => o.label)).toEqual(['None: the usual model', 'lab:qwen', 'lab:llama']);
  });
});
