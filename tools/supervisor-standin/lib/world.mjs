// The stand-in's data: tasks and their steps, artifacts, approvals and events,
// chats, endpoints, worker slots and presets. Kept in memory and written to
// <VANTREL_HOME>/standin/world.json (temp file + rename) shortly after each
// change, so a restart keeps the data and the event numbers keep growing.
import { createHash } from 'node:crypto';
import { closeSync, fstatSync, mkdirSync, openSync, readSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const FORMAT = 1;
const MAX_WORLD_BYTES = 64 * 1024 * 1024;
const MAX_EVENTS = 20_000;
const SAVE_DELAY_MS = 100;

export const TERMINAL = new Set(['done', 'failed', 'cancelled']);

export function sha256(text) {
  return createHash('sha256').update(text).digest('hex');
}

function readLimited(path, limit) {
  let fd;
  try {
    fd = openSync(path, 'r');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
  try {
    const size = fstatSync(fd).size;
    if (size > limit) throw new Error(`${path} is larger than ${limit} bytes`);
    const buffer = Buffer.alloc(size);
    let done = 0;
    while (done < size) {
      const n = readSync(fd, buffer, done, size - done, done);
      if (n === 0) break;
      done += n;
    }
    return buffer.subarray(0, done).toString('utf8');
  } finally {
    closeSync(fd);
  }
}

function emptyData() {
  return {
    format: FORMAT,
    seq: 0,
    ids: 0,
    tasks: [],
    steps: [],
    artifacts: [],
    contents: {},
    approvals: [],
    events: [],
    chats: [],
    messages: [],
    sessions: {},
    endpoints: [],
    repos: [],
    presets: [],
    preset: 'balanced',
    slots: 2,
    killSwitch: { engaged: false, engagedAt: null, by: null, removing: false },
    workersPaused: false,
    pausedSlots: [],
    dismissals: [],
    runs: {},
    // Per area (help desk, commerce, business, ...), see areas/index.mjs.
    areas: {},
  };
}

export class World {
  // clock: milliseconds now; a recorder passes its own to get repeatable times.
  constructor({ home, log, validateEvent, taskOfEvent, clock = Date.now }) {
    this.clock = clock;
    this.dir = join(home, 'standin');
    this.file = join(this.dir, 'world.json');
    this.log = log;
    this.validateEvent = validateEvent;
    this.taskOfEvent = taskOfEvent;
    this.listeners = new Set();
    this.saveTimer = null;
    this.data = emptyData();
  }

  // Reads the saved world; gives false when there is none (a fresh home).
  load() {
    const text = readLimited(this.file, MAX_WORLD_BYTES);
    if (text === null) return false;
    const data = JSON.parse(text);
    if (data.format !== FORMAT) throw new Error(`${this.file} has format ${data.format}, not ${FORMAT}`);
    this.data = { ...emptyData(), ...data };
    return true;
  }

  // Forgets everything but the event numbers, which never go back.
  clear() {
    const { seq, ids } = this.data;
    this.data = { ...emptyData(), seq, ids };
    this.changed();
  }

  changed() {
    if (this.saveTimer) return;
    this.saveTimer = setTimeout(() => this.save(), SAVE_DELAY_MS);
  }

  save() {
    if (this.saveTimer) clearTimeout(this.saveTimer);
    this.saveTimer = null;
    mkdirSync(this.dir, { recursive: true, mode: 0o700 });
    const temp = `${this.file}.${process.pid}.tmp`;
    writeFileSync(temp, JSON.stringify(this.data), { mode: 0o600 });
    renameSync(temp, this.file);
  }

  now() {
    return new Date(this.clock()).toISOString();
  }

  nextId(prefix) {
    this.data.ids += 1;
    this.changed();
    return `${prefix}-${this.data.ids}`;
  }

  // --- events ---

  onEvent(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // A numbered event: checked against the page's own schema before anyone sees it.
  emit(type, data) {
    const event = { seq: this.data.seq + 1, at: this.now(), type, data };
    const problem = this.validateEvent(event);
    if (problem) {
      this.log(`ERROR: refusing to send a ${type} event that breaks its schema: ${problem}`);
      return null;
    }
    this.data.seq = event.seq;
    this.data.events.push({ ...event, taskId: this.taskOfEvent(event) ?? null });
    if (this.data.events.length > MAX_EVENTS) this.data.events.splice(0, this.data.events.length - MAX_EVENTS);
    this.changed();
    for (const listener of this.listeners) listener({ kind: 'event', frame: event });
    return event;
  }

  // An unnumbered frame (live text), never stored.
  sendLive(frame) {
    for (const listener of this.listeners) listener({ kind: 'live', frame });
  }

  // Unchecked text for tests of the page's own validation.
  sendRaw(text) {
    for (const listener of this.listeners) listener({ kind: 'raw', frame: text });
  }

  eventsAfter(since, taskId = null, limit = Infinity) {
    const out = [];
    for (const stored of this.data.events) {
      if (stored.seq <= since) continue;
      if (taskId !== null && stored.taskId !== taskId) continue;
      const { taskId: _ignored, ...event } = stored;
      out.push(event);
      if (out.length >= limit) break;
    }
    return out;
  }

  // --- records ---

  task(id) {
    return this.data.tasks.find((t) => t.id === id) ?? null;
  }

  // Replaces a task (updatedAt refreshed) and tells the page.
  updateTask(id, patch) {
    const index = this.data.tasks.findIndex((t) => t.id === id);
    if (index < 0) return null;
    const task = { ...this.data.tasks[index], ...patch, updatedAt: this.now() };
    this.data.tasks[index] = task;
    this.changed();
    this.emit('task.updated', { task });
    return task;
  }

  setState(id, to, reason = null) {
    const task = this.task(id);
    if (!task || task.state === to) return task;
    const from = task.state;
    const updated = this.updateTask(id, { state: to, stateReason: reason });
    this.emit('task.state_changed', { taskId: id, from, to, reason });
    return updated;
  }

  addTask(task) {
    this.data.tasks.unshift(task);
    this.changed();
    this.emit('task.created', { task });
    return task;
  }

  steps(taskId) {
    return this.data.steps.filter((s) => s.taskId === taskId);
  }

  putStep(step) {
    const index = this.data.steps.findIndex((s) => s.id === step.id);
    if (index < 0) this.data.steps.push(step);
    else this.data.steps[index] = step;
    this.changed();
    return step;
  }

  artifact(id) {
    return this.data.artifacts.find((a) => a.id === id) ?? null;
  }

  addArtifact(artifact, content) {
    this.data.artifacts.push(artifact);
    this.data.contents[artifact.id] = Buffer.from(content).toString('base64');
    this.changed();
    this.emit('artifact.added', { artifact });
    return artifact;
  }

  content(id) {
    const stored = this.data.contents[id];
    return stored === undefined ? null : Buffer.from(stored, 'base64');
  }

  approval(id) {
    return this.data.approvals.find((a) => a.id === id) ?? null;
  }

  putApproval(approval, eventType) {
    const index = this.data.approvals.findIndex((a) => a.id === approval.id);
    if (index < 0) this.data.approvals.unshift(approval);
    else this.data.approvals[index] = approval;
    this.changed();
    if (eventType) this.emit(eventType, { approval });
    return approval;
  }

  detail(id) {
    const task = this.task(id);
    if (!task) return null;
    return {
      task,
      steps: this.steps(id),
      artifacts: this.data.artifacts.filter((a) => a.taskId === id),
      approvals: this.data.approvals.filter((a) => a.taskId === id),
    };
  }

  // --- sessions: a task's session is its sessionId, else its own id ---

  sessionOf(task) {
    return task.sessionId ?? task.id;
  }

  turns(sessionId) {
    return this.data.tasks
      .filter((t) => this.sessionOf(t) === sessionId)
      .sort((a, b) => (a.turn ?? 1) - (b.turn ?? 1));
  }

  session(sessionId) {
    const turns = this.turns(sessionId);
    if (turns.length === 0) return null;
    const first = turns[0];
    const latest = turns[turns.length - 1];
    const meta = this.data.sessions[sessionId] ?? {};
    return {
      id: sessionId,
      title: first.title,
      repo: meta.repo ?? latest.repo,
      branch: first.branch,
      turns: turns.length,
      latestTaskId: latest.id,
      state: latest.state,
      model: meta.model ?? null,
      preset: meta.preset ?? null,
      fast: meta.fast ?? false,
      bypass: meta.bypass ?? false,
      bypassWeb: meta.bypassWeb ?? false,
      dirs: meta.dirs ?? [],
      archivedAt: meta.archivedAt ?? null,
      createdAt: first.createdAt,
      updatedAt: turns.reduce((at, t) => (t.updatedAt > at ? t.updatedAt : at), first.updatedAt),
    };
  }

  sessionMeta(sessionId, patch) {
    this.data.sessions[sessionId] = { ...(this.data.sessions[sessionId] ?? {}), ...patch };
    this.changed();
    return this.session(sessionId);
  }

  sessions() {
    const ids = [...new Set(this.data.tasks.map((t) => this.sessionOf(t)))];
    return ids.map((id) => this.session(id)).sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : -1));
  }

  archived(task) {
    return Boolean(this.data.sessions[this.sessionOf(task)]?.archivedAt);
  }

  // --- worker slots ---

  workers(runningTaskIds) {
    const workers = [];
    for (let slot = 1; slot <= this.data.slots; slot += 1) {
      const paused = this.data.workersPaused || this.data.pausedSlots.includes(slot);
      workers.push({ slot, paused, taskId: runningTaskIds[slot - 1] ?? null });
    }
    return { workers, allPaused: workers.every((w) => w.paused) };
  }
}
