import type { TaskMode } from './records';

interface ModeInfo {
  label: string;
  description: string;
  glyph: string;
}

/** In the order the prompt cycles through them. */
export const TASK_MODES: ReadonlyArray<readonly [TaskMode, ModeInfo]> = [
  ['plan', { label: 'Plan', description: 'writes a plan for your approval first', glyph: '⏵' }],
  ['ask', { label: 'Ask', description: 'answers from the repo; changes nothing', glyph: '⏵' }],
  ['auto_edit', { label: 'Auto-edit', description: 'codes; delivery waits for your approval', glyph: '⏵' }],
  [
    'autonomous',
    { label: 'Autonomous', description: 'delivers without asking, when your rules allow it', glyph: '⏵⏵' },
  ],
];

export const DEFAULT_MODE: TaskMode = 'auto_edit';

const info = (mode: TaskMode) => TASK_MODES.find(([m]) => m === mode)?.[1];

export const mode_label = (mode: TaskMode) => info(mode)?.label ?? mode;
export const mode_description = (mode: TaskMode) => info(mode)?.description ?? '';
export const mode_glyph = (mode: TaskMode) => info(mode)?.glyph ?? '⏵';
/** Only a mode other than the default is shown beside the prompt. */
export const mode_shown = (mode: TaskMode) => mode !== DEFAULT_MODE;

export function next_mode(mode: string, allowAutonomous = true): TaskMode {
  const cycle = TASK_MODES.map(([m]) => m).filter((m) => allowAutonomous || m !== 'autonomous');
  const at = cycle.indexOf(mode as TaskMode);
  if (at < 0) return 'auto_edit';
  return cycle[(at + 1) % cycle.length] ?? 'auto_edit';
}

export function allow_autonomous(settings: { approvals?: { allow_autonomous?: boolean | undefined } | undefined } | null | undefined): boolean {
  return settings?.approvals?.allow_autonomous ?? true;
}
