import { read_local_json, write_local } from '../../store/local-storage';

// The setup guide's steps as data, its stored progress, and how it moves between steps.

export const SETUP_KEY = 'vantrel.setup.v1';

export type StepId = 'checks' | 'image' | 'claude' | 'chatgpt' | 'endpoint' | 'git' | 'preset' | 'phone' | 'demo';
export type StepState = 'todo' | 'done' | 'skipped';

export interface SetupStep {
  id: StepId;
  title: string;
  intro: string;
  /** the old settings page name where this is changed later */
  place: string;
}

export const SETUP_STEPS: readonly SetupStep[] = [
  {
    id: 'checks',
    title: 'System checks',
    intro: 'What Vantrel needs on this machine. If there is no container runtime yet, install one and this goes on by itself.',
    place: 'system',
  },
  {
    id: 'image',
    title: 'Sandbox image',
    intro: 'Tasks run in a sandbox built from Vantrel’s images. Vantrel downloads them by itself; watch the progress here.',
    place: 'system',
  },
  {
    id: 'claude',
    title: 'Cloud models',
    intro:
      'A cloud model plans and reviews: Claude or Codex, whichever you have, or both. Sign in with Claude, with ChatGPT (Codex), both, or stay on local models; a test call confirms it works.',
    place: 'claude',
  },
  {
    id: 'chatgpt',
    title: 'ChatGPT and Codex',
    intro: 'Codex on your ChatGPT plan, an equal of Claude, or an OpenAI API key. Optional if Claude is connected.',
    place: 'chatgpt',
  },
  {
    id: 'endpoint',
    title: 'Local model',
    intro:
      'A model server on this machine or your network (Ollama, LM Studio…) does the cheap drafting and testing. Optional if Claude or Codex is connected.',
    place: 'endpoints',
  },
  {
    id: 'git',
    title: 'Projects',
    intro:
      'The code Vantrel works on: open a folder on this computer, or connect GitHub or GitLab so tasks can open pull requests. The bundled demo project works without either.',
    place: 'git',
  },
  {
    id: 'preset',
    title: 'Who does what',
    intro:
      'How much of the work your cloud model (Claude or Codex) does, and how much of its usage Vantrel may take. Balanced suits most people.',
    place: 'routing',
  },
  { id: 'phone', title: 'Phone', intro: 'Optional: answer questions and approve work from your phone.', place: 'phone' },
  { id: 'demo', title: 'Demo task', intro: 'A real task on the bundled demo repo, from start to approval.', place: 'system' },
];

const STEP_IDS = SETUP_STEPS.map((s) => s.id);
const STATES: readonly string[] = ['todo', 'done', 'skipped'];

export const DEMO_TASK = {
  title: 'Add a --version flag (demo)',
  prompt: 'Add a --version flag to the demo CLI that prints the version from package.json.',
  project: 'demo',
  checks: ['test "$(node bin/demo.js --version)" = 0.1.0'],
} as const;

/** The checks the image step shows; both ok at the system checks means the image step is done too. */
export const IMAGE_CHECKS: readonly string[] = ['sandbox.image', 'gateway.image'];

/** The cloud-model choices and the Claude access mode each selects; ChatGPT alone skips to its own step. */
export const CLOUD_CHOICES = [
  {
    id: 'subscription',
    label: 'Sign in with Claude',
    description: 'Your Claude subscription (Pro, Max or Team). A browser window opens; no key to copy.',
    mode: 'subscription',
  },
  {
    id: 'chatgpt',
    label: 'Sign in with ChatGPT (Codex)',
    description: 'Your ChatGPT plan, through OpenAI’s Codex. A page and a one-time code; nothing to paste back. The next step.',
    mode: null,
  },
  {
    id: 'both',
    label: 'Both Claude and ChatGPT (Codex)',
    description: 'Sign in with Claude here, then with ChatGPT in the next step. Pick the main one in Settings › Models.',
    mode: 'subscription',
  },
  {
    id: 'api_key',
    label: 'Paste a Claude API key',
    description: 'An Anthropic API key, billed per use. It stays in Vantrel’s encrypted vault.',
    mode: 'api_key',
  },
  {
    id: 'off',
    label: 'Local models only',
    description: 'Nothing is sent to Claude or OpenAI. You can connect either later in Settings.',
    mode: 'off',
  },
] as const;

export interface SetupProgress {
  current: StepId;
  steps: Record<StepId, StepState>;
  dismissed: boolean;
  demoTaskId: string | null;
}

export function default_progress(): SetupProgress {
  return {
    current: 'checks',
    steps: Object.fromEntries(STEP_IDS.map((id) => [id, 'todo'])) as Record<StepId, StepState>,
    dismissed: false,
    demoTaskId: null,
  };
}

const is_step = (v: unknown): v is StepId => typeof v === 'string' && (STEP_IDS as readonly string[]).includes(v);

/** The stored progress: the defaults, overlaid with each stored value that is well formed. */
export function parse_progress(stored: unknown): SetupProgress {
  const progress = default_progress();
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return progress;
  const s = stored as Record<string, unknown>;
  if (is_step(s.current)) progress.current = s.current;
  if (s.steps && typeof s.steps === 'object') {
    const steps = s.steps as Record<string, unknown>;
    for (const id of STEP_IDS) {
      const state = steps[id];
      if (typeof state === 'string' && STATES.includes(state)) progress.steps[id] = state as StepState;
    }
  }
  if (s.dismissed === true) progress.dismissed = true;
  if (typeof s.demoTaskId === 'string') progress.demoTaskId = s.demoTaskId;
  return progress;
}

// Storage may be missing or refused: unreadable progress starts over, a failed write is ignored.
export function setup_progress(): SetupProgress {
  try {
    return parse_progress(read_local_json(SETUP_KEY));
  } catch {
    return default_progress();
  }
}

/** Written whole after every change. */
export function write_setup_progress(progress: SetupProgress): void {
  write_local(SETUP_KEY, JSON.stringify(progress));
}

export const settled_count = (p: SetupProgress) => STEP_IDS.filter((id) => p.steps[id] !== 'todo').length;
export const setup_finished = (p: SetupProgress) => settled_count(p) === STEP_IDS.length;

/** "{n} of 9 steps done or skipped" */
export const progress_label = (p: SetupProgress) => `${settled_count(p)} of ${STEP_IDS.length} steps done or skipped`;

export const step_number = (id: StepId) => STEP_IDS.indexOf(id) + 1;

/**
 * Mark the current step, then go on to the first later step still to do; when none is, to the step
 * right after it. The last step stays current.
 */
export function finish_step(p: SetupProgress, mark: 'done' | 'skipped'): SetupProgress {
  const at = STEP_IDS.indexOf(p.current);
  const steps = { ...p.steps, [p.current]: mark };
  const later = STEP_IDS.slice(at + 1);
  const next = later.find((id) => steps[id] === 'todo') ?? later[0] ?? p.current;
  return { ...p, steps, current: next };
}

export const choose_step = (p: SetupProgress, id: StepId): SetupProgress => ({ ...p, current: id });

export function step_back(p: SetupProgress): SetupProgress {
  const at = STEP_IDS.indexOf(p.current);
  return at > 0 ? { ...p, current: STEP_IDS[at - 1]! } : p;
}

export const is_last_step = (p: SetupProgress) => p.current === STEP_IDS[STEP_IDS.length - 1];
export const skip_label = (p: SetupProgress) => (is_last_step(p) ? 'Skip and finish' : 'Skip for now');

/** "Skip for now": on the last step it also closes the guide. */
export function skip_step(p: SetupProgress): { progress: SetupProgress; close: boolean } {
  return { progress: finish_step(p, 'skipped'), close: is_last_step(p) };
}

export const dismiss_setup = (p: SetupProgress): SetupProgress => ({ ...p, dismissed: true });

/** Continuing from the system checks: both image checks ok finish the image step as well. */
export function finish_checks(p: SetupProgress, checks: readonly { id: string; status: string }[]): SetupProgress {
  const imagesOk = IMAGE_CHECKS.every((id) => checks.some((c) => c.id === id && c.status === 'ok'));
  const marked = imagesOk ? { ...p, steps: { ...p.steps, image: 'done' as const } } : p;
  return finish_step({ ...marked, current: 'checks' }, 'done');
}

/** Choosing ChatGPT on the cloud-model step skips it at once; its own step comes next. */
export function choose_cloud(p: SetupProgress, choice: (typeof CLOUD_CHOICES)[number]['id']): SetupProgress {
  return choice === 'chatgpt' ? finish_step({ ...p, current: 'claude' }, 'skipped') : p;
}

/**
 * Whether the app frame sends a new installation to the guide: no endpoint besides "claude", the guide
 * not closed, and some step still to do.
 */
export function should_open_setup(otherEndpoints: number, progress: SetupProgress): boolean {
  return otherEndpoints === 0 && !progress.dismissed && !setup_finished(progress);
}

/** The count should_open_setup takes, from the endpoint names. */
export const endpoints_besides_claude = (names: readonly string[]) => names.filter((n) => n !== 'claude').length;
