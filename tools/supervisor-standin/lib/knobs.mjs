// Fault and data knobs, read once from the environment. Tests set them on the
// process they start; every knob is off when its variable is unset or empty.

function text(name) {
  const value = process.env[name];
  return value === undefined || value === '' ? null : value;
}

function count(name) {
  const value = text(name);
  if (value === null) return null;
  if (!/^\d{1,9}$/.test(value)) throw new Error(`${name} must be a whole number, not "${value}"`);
  return Number(value);
}

function oneOf(name, values) {
  const value = text(name);
  if (value !== null && !values.includes(value)) throw new Error(`${name} must be one of ${values.join(', ')}, not "${value}"`);
  return value;
}

export function readKnobs() {
  return {
    // Milliseconds to wait after listening before the discovery files are written.
    startDelayMs: count('VANTREL_STANDIN_START_DELAY_MS') ?? 0,
    // Exit at once with this code, after printing VANTREL_STANDIN_LOG_LINES lines.
    exitCode: count('VANTREL_STANDIN_EXIT_CODE'),
    logLines: count('VANTREL_STANDIN_LOG_LINES') ?? 0,
    // Keep running on SIGTERM (only SIGKILL ends it).
    ignoreSigterm: text('VANTREL_STANDIN_IGNORE_SIGTERM') !== null,
    // Milliseconds between removing the discovery files on SIGTERM or SIGINT and exiting.
    exitDelayMs: count('VANTREL_STANDIN_EXIT_DELAY_MS') ?? 0,
    // API paths (after /api/v1, without the query) with a scripted fault.
    hangPath: text('VANTREL_STANDIN_HANG_PATH'),         // never answers
    closePath: text('VANTREL_STANDIN_CLOSE_PATH'),       // closes mid-body
    stallPath: text('VANTREL_STANDIN_STALL_PATH'),       // sends the head and part of the body, then stalls
    bigBodyPath: text('VANTREL_STANDIN_BIG_BODY_PATH'),  // answers 2 MiB
    malformedPath: text('VANTREL_STANDIN_MALFORMED_PATH'),  // answers 200 with a body that is not JSON
    // Tasks reported in an active state by GET /tasks, and pending approvals by GET /approvals.
    busyTasks: count('VANTREL_STANDIN_BUSY_TASKS') ?? 0,
    pendingApprovals: count('VANTREL_STANDIN_PENDING_APPROVALS') ?? 0,
    // The world a fresh home starts with: quiet (default), demo or empty.
    world: oneOf('VANTREL_STANDIN_WORLD', ['quiet', 'demo', 'empty', 'first-run', 'thread', 'agents']) ?? 'quiet',
    // Milliseconds the session and chat searches wait before they answer.
    searchDelayMs: count('VANTREL_STANDIN_SEARCH_DELAY_MS') ?? 0,
    // Milliseconds between two beats of the scripted agent.
    stepMs: count('VANTREL_STANDIN_STEP_MS') ?? 400,
    // Milliseconds a new task waits in the queue (7.5 beats when unset: 3 s at the default beat).
    queueMs: count('VANTREL_STANDIN_QUEUE_MS'),
  };
}
