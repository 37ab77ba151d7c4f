import type { LaneState } from '../../model/crew/progress';
import type { Tone } from '../../ui';

// The crew panels' own words and small rules.

export const HELPER_ROLES: Readonly<Record<string, string>> = { coder: 'Coder', tester: 'Tester', scribe: 'Writer' };
export const helper_role = (role: string | null | undefined) => (role ? (HELPER_ROLES[role] ?? role.charAt(0).toUpperCase() + role.slice(1)) : 'Helper');

export const LANE_TONES: Readonly<Record<LaneState, Tone>> = {
  planned: 'neutral',
  waiting: 'neutral',
  stopped: 'neutral',
  starting: 'info',
  working: 'info',
  thinking: 'info',
  asking: 'warning',
  paused: 'warning',
  done: 'success',
  failed: 'danger',
};

/** A model a helper may move to is its own when the reference is the current model or ends with ":" and it. */
export function is_current_model(ref: string, current: string | null | undefined): boolean {
  if (!current) return false;
  return ref === current || ref.endsWith(`:${current}`);
}

export const CREW_EXAMPLES: readonly { kind: string; text: string }[] = [
  { kind: 'Code', text: 'Add a CSV export to the reports page with ad spend per campaign, and tests' },
  { kind: 'Fix', text: 'Find and fix the flaky tests in packages/api' },
  { kind: 'Split', text: 'Give packages/api and packages/ui a README each:\n- packages/api/README.md\n- packages/ui/README.md' },
];

/** An example's button text: the first line without its trailing ":". */
export const example_label = (text: string) => (text.split('\n')[0] ?? '').replace(/:$/, '');

export const change_placeholder = (lastHelper: string | undefined) =>
  `e.g. "give the tests to Claude"${lastHelper ? `, "drop ${lastHelper}"` : ''}`;

/** A plan step as text: plain text, or the words of a step record. */
export function step_text(step: unknown): string {
  if (typeof step === 'string') return step;
  if (step && typeof step === 'object') {
    const s = step as Record<string, unknown>;
    for (const key of ['text', 'title', 'label', 'what']) if (typeof s[key] === 'string') return s[key] as string;
  }
  return String(step);
}

export const without_stop = (text: string) => text.trim().replace(/\.$/, '');

export const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
