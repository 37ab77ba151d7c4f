// The control API for tests, under a prefix the engine never uses. Every
// call needs the bearer token, like the API itself.
import { errorReply, json } from './router.mjs';
import { ApiFailure, newTask } from './operations.mjs';
import { WORLDS } from './seed.mjs';
import { setInputSettings } from './areas/session-tools.mjs';
import { sha256 } from './world.mjs';
import { addRuntime } from './areas/settings.mjs';
import { crewControl } from './areas/business-crew.mjs';

export const FAULTS = ['503', '500', 'hang', 'drop', 'break', 'malformed'];

export function createControl({ standin, contract }) {
  const { world, records, faults } = standin;

  const invalid = (message) => errorReply(400, 'invalid_request', message);
  const check = (schema, value, what) => {
    const parsed = schema.safeParse(value);
    if (parsed.success) return null;
    const issue = parsed.error.issues[0];
    return `${what}: ${issue?.path?.join('.') ?? ''} ${issue?.message ?? 'invalid'}`.trim();
  };

  const routes = {
    'GET /requests': () => json(200, { requests: records }),
    'DELETE /requests': () => {
      records.length = 0;
      return json(200, { requests: [] });
    },
    'POST /reset': (body) => {
      const kind = body?.world ?? 'quiet';
      if (!WORLDS.includes(kind)) return invalid(`world must be one of ${WORLDS.join(', ')}`);
      standin.reset(kind);
      return json(200, { world: kind, seq: world.data.seq });
    },
    // Records merged over the stand-in's defaults, each checked against the page's schema.
    'POST /seed': (body) => {
      const tasks = [];
      for (const given of body?.tasks ?? []) {
        const task = { ...newTask(world, given), ...given };
        const problem = check(contract.taskSchema, task, 'task');
        if (problem) return invalid(problem);
        tasks.push(task);
      }
      const approvals = [];
      for (const given of body?.approvals ?? []) {
        const approval = {
          id: world.nextId('approval'), chatId: null, action: 'run_command', risk: 'medium', summary: 'Seeded approval',
          status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: world.now(), ...given,
        };
        const problem = check(contract.approvalSchema, approval, 'approval');
        if (problem) return invalid(problem);
        approvals.push(approval);
      }
      let inputSettings = null;
      if (body?.inputSettings !== undefined) {
        inputSettings = { keybindings: null, editorMode: 'normal', vimInsertModeRemaps: {}, ...body.inputSettings };
        const problem = check(contract.ApiContract.inputSettings.response, inputSettings, 'inputSettings');
        if (problem) return invalid(problem);
      }
      // Steps, artifacts (content as `text` or `base64`) and events of the tasks seeded here or already known.
      const known = new Set([...world.data.tasks.map((t) => t.id), ...tasks.map((t) => t.id)]);
      const steps = [];
      for (const given of body?.steps ?? []) {
        const step = {
          id: world.nextId('step'), kind: 'agent', role: 'coder', model: null, state: 'succeeded', inputTokens: 0, outputTokens: 0,
          costUsd: 0, sessionId: null, startedAt: world.now(), endedAt: world.now(), error: null, parentStepId: null, tier: null, ...given,
        };
        if (!known.has(step.taskId)) return invalid(`step: no task ${step.taskId}`);
        const problem = check(contract.schemas.stepSchema, step, 'step');
        if (problem) return invalid(problem);
        steps.push(step);
      }
      const artifacts = [];
      for (const { text, base64, ...given } of body?.artifacts ?? []) {
        if ((text === undefined) === (base64 === undefined)) return invalid('artifact: give its content as text or base64');
        const bytes = text !== undefined ? Buffer.from(String(text), 'utf8') : Buffer.from(String(base64), 'base64');
        const artifact = {
          id: world.nextId('artifact'), stepId: null, kind: 'deliverable', mediaType: 'application/octet-stream',
          sha256: sha256(bytes), size: bytes.length, createdAt: world.now(), description: null, ...given,
        };
        if (!known.has(artifact.taskId)) return invalid(`artifact: no task ${artifact.taskId}`);
        const problem = check(contract.schemas.artifactSchema, artifact, 'artifact');
        if (problem) return invalid(problem);
        artifacts.push([artifact, bytes]);
      }
      // Mailboxes and automations, as config.toml would give them (the API has no call that makes an automation).
      const mailboxes = [];
      for (const given of body?.mailboxes ?? []) {
        const mailbox = {
          name: 'seeded', address: 'seeded@example.invalid', imapHost: 'imap.example.invalid', smtpHost: 'smtp.example.invalid', connected: true,
          folders: [{ folder: 'INBOX', connected: true, idle: false, lastCheckAt: null, error: null }], automations: [], auth: 'password', oauth: null, ...given,
        };
        const problem = check(contract.schemas.mailboxSchema, mailbox, 'mailbox');
        if (problem) return invalid(problem);
        mailboxes.push(mailbox);
      }
      const automations = [];
      for (const given of body?.automations ?? []) {
        const automation = {
          name: 'seeded', description: null, conditions: [], actions: [], paused: false, pauseReason: null, pausedBy: null, pausedAt: null,
          lastRunAt: null, recentRuns: [], limits: { perHour: 10, perSenderPerHour: 3, tasksPerDay: 20, maxEmailKb: 10240, maxAttachmentKb: 25600 },
          ...given,
          trigger: { type: 'email', mailbox: 'work', folders: ['INBOX'], senders: [], anySender: false, requireDmarc: false, ...given.trigger },
        };
        const problem = check(contract.schemas.automationSchema, automation, 'automation');
        if (problem) return invalid(problem);
        automations.push(automation);
      }
      const areas = world.data.areas ?? {};
      if (mailboxes.length > 0 && !areas.extensions) return invalid('mailbox: this world has no mailboxes');
      if (automations.length > 0 && !areas.automations) return invalid('automation: this world has no automations');
      const events = body?.events ?? [];
      for (const event of events) {
        if (typeof event?.type !== 'string' || event.data === undefined) return invalid('event: give its type and data');
        const problem = world.validateEvent({ seq: world.data.seq + 1, at: world.now(), type: event.type, data: event.data });
        if (problem) return invalid(`event ${event.type}: ${problem}`);
      }
      if (inputSettings) setInputSettings(world, contract.ApiContract.inputSettings.response, inputSettings);
      for (const task of tasks) {
        world.addTask(task);
        if (body.run) standin.agent.start(task);
      }
      for (const approval of approvals) world.putApproval(approval, 'approval.requested');
      for (const step of steps) world.putStep(step);
      for (const [artifact, bytes] of artifacts) world.addArtifact(artifact, bytes);
      for (const mailbox of mailboxes) areas.extensions.mailboxes = [...areas.extensions.mailboxes.filter((m) => m.name !== mailbox.name), mailbox];
      for (const automation of automations) areas.automations.automations = [...areas.automations.automations.filter((a) => a.name !== automation.name), automation];
      if (mailboxes.length + automations.length > 0) world.changed();
      const sent = [];
      for (const event of events) sent.push(world.emit(event.type, event.data));
      return json(200, { tasks, approvals, steps, artifacts: artifacts.map(([a]) => a), events: sent.filter(Boolean), mailboxes, automations });
    },
    // A numbered event, checked; or { raw: text } sent as it is, to test the page's own checks.
    'POST /events': (body) => {
      if (typeof body?.raw === 'string') {
        world.sendRaw(body.raw);
        return json(200, { sent: true });
      }
      const event = world.emit(body?.type, body?.data);
      return event ? json(200, event) : invalid('the event breaks its schema (see the log)');
    },
    'POST /live': (body) => {
      const frame = { live: true, at: world.now(), type: 'step.progress', ...body };
      const problem = check(contract.liveMessageSchema, frame, 'live frame');
      if (problem) return invalid(problem);
      world.sendLive(frame);
      return json(200, frame);
    },
    // The user's keybindings file, editor mode and insert-mode remaps, as the engine would read them.
    'PUT /input-settings': (body) => {
      const problem = setInputSettings(world, contract.ApiContract.inputSettings?.response, body ?? {});
      return problem ? invalid(problem) : json(200, world.data.areas['session-tools'].input);
    },
    'GET /faults': () => json(200, { faults }),
    // { operation | path, method?, fault, times? }: the next matching calls fail that way.
    'POST /faults': (body) => {
      if (!FAULTS.includes(body?.fault)) return invalid(`fault must be one of ${FAULTS.join(', ')}`);
      if (typeof body.operation !== 'string' && typeof body.path !== 'string') return invalid('name an operation or a path');
      if (body.operation !== undefined && !(body.operation in contract.ApiContract)) {
        return invalid(`no operation ${body.operation} in the contract`);
      }
      const times = body.times ?? null;
      if (times !== null && !(Number.isInteger(times) && times > 0)) return invalid('times must be a positive integer');
      const fault = { operation: body.operation ?? null, path: body.path ?? null, method: body.method ?? null, fault: body.fault, times };
      faults.push(fault);
      return json(200, fault);
    },
    'DELETE /faults': () => {
      faults.length = 0;
      return json(200, { faults: [] });
    },
    'POST /pace': (body) => {
      if (!Number.isInteger(body?.stepMs) || body.stepMs < 1 || body.stepMs > 60_000) return invalid('stepMs: 1 to 60000');
      standin.agent.stepMs = body.stepMs;
      return json(200, { stepMs: body.stepMs });
    },
    // Held, the agent makes no beat by itself: POST /beat makes one, for every run or one task's.
    'POST /hold': (body) => {
      if (typeof body?.held !== 'boolean') return invalid('held: true or false');
      standin.agent.hold(body.held);
      return json(200, { held: body.held });
    },
    'POST /beat': (body) => {
      const { agent } = standin;
      if (body?.taskId !== undefined && typeof body.taskId !== 'string') return invalid('taskId: a task id');
      const ids = body?.taskId ? [body.taskId] : Object.keys(agent.runs);
      return json(200, { beats: ids.map((taskId) => ({ taskId, beat: agent.beatNow(taskId) })) });
    },
    'POST /streams/drop': () => json(200, { dropped: standin.dropStreams() }),
    // Business crews: { held } holds the scripted lead; { id?, to? } moves a crew on now.
    'POST /business-crews': (body) => {
      try {
        return json(200, crewControl(standin.world, body ?? {}));
      } catch (error) {
        if (error instanceof ApiFailure) return errorReply(error.status, error.code, error.message);
        throw error;
      }
    },
    // A container runtime shows up on this machine: the "sandbox.backend" check passes from now on.
    'POST /runtime': () => {
      addRuntime(standin.world);
      return json(200, { runtime: true });
    },
    // Closes everything and starts again from the saved world, on the same port.
    'POST /restart': () => {
      setTimeout(() => standin.restart(), 50);  // after this reply has gone out
      return json(202, { restarting: true });
    },
  };

  return function control(method, path, bodyText) {
    const route = routes[`${method} ${path}`];
    if (!route) return errorReply(404, 'not_found', 'No such control endpoint');
    let body = null;
    if (bodyText.trim() !== '') {
      try {
        body = JSON.parse(bodyText);
      } catch {
        return errorReply(400, 'invalid_json', 'The request body is not JSON');
      }
    }
    return route(body);
  };
}
