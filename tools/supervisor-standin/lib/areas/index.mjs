// The areas beyond tasks and chats: each module keeps its records under
// world.data.areas[name] (saved with the rest of the world) and answers the
// operations it knows by their contract names. Handlers give the members
// that matter; the reply is completed against the operation's own schema, so
// it stays valid as the page's records grow.
import { fit } from '../minimal.mjs';
import ads from './ads.mjs';
import approvals from './approvals.mjs';
import business from './business.mjs';
import commerce from './commerce.mjs';
import designs from './designs.mjs';
import extensions from './extensions.mjs';
import memory from './memory.mjs';
import models from './models.mjs';
import projects from './projects.mjs';
import sessions from './sessions.mjs';
import sharing from './sharing.mjs';
import tickets from './tickets.mjs';
import sessionTools from './session-tools.mjs';
import pets from './pets.mjs';
import chrome from './chrome.mjs';
import composer from './composer.mjs';
import agents from './agents.mjs';
import chat from './chat.mjs';
import review from './review.mjs';
import thread from './thread.mjs';
import settings from './settings.mjs';
import crew from './crew.mjs';
import files from './files.mjs';
import sessionPanels from './session-panels.mjs';

export const AREAS = [tickets, commerce, business, ads, designs, sharing, models, projects, memory, extensions, sessionTools, approvals, sessions, pets, chrome, composer, thread, crew, review, chat, files, agents];

// Each operation is answered by exactly one area (checked when the handlers are built).
AREAS.push(settings);
AREAS.push(sessionPanels);

// Request members whose values are secrets: the world keeps only that they were set.
const SECRET_KEY = /(token|password|secret|apikey|api_key|^key$|^code$|^cvc$|^number$|^combined$|^value$|signature)/i;

export function withoutSecrets(value) {
  if (Array.isArray(value)) return value.map(withoutSecrets);
  if (value === null || typeof value !== 'object') return value;
  const out = {};
  for (const [key, member] of Object.entries(value)) {
    if (SECRET_KEY.test(key) && member !== null && member !== undefined && typeof member !== 'boolean') {
      out[key] = typeof member === 'object' ? Object.fromEntries(Object.keys(member).map((k) => [k, 'set'])) : 'set';
    } else {
      out[key] = withoutSecrets(member);
    }
  }
  return out;
}

export function seedAreas(world, kind) {
  world.data.areas = {};
  for (const area of AREAS) world.data.areas[area.name] = area.seed(world, kind);
}

function eventDataSchemas(eventSchema) {
  const byType = new Map();
  for (const option of eventSchema?._zod?.def?.options ?? []) {
    const shape = option._zod.def.shape;
    const type = shape?.type?._zod?.def?.values?.[0];
    if (type && shape.data) byType.set(type, shape.data);
  }
  return byType;
}

export function createAreaHandlers({ world, agent, contract }) {
  const eventData = eventDataSchemas(contract.supervisorEventSchema);
  const ctx = {
    world,
    agent,
    contract,
    data(name) {
      world.data.areas ??= {};
      // A world saved before an area existed gets that area's seed.
      world.data.areas[name] ??= AREAS.find((a) => a.name === name).seed(world, 'quiet');
      return world.data.areas[name];
    },
    // A record shaped by the page's schema of that name, when it has one.
    shape(schemaName, value) {
      const schema = contract.schemas?.[schemaName];
      return schema ? fit(schema, value) : value;
    },
    // An event completed against its schema; types the page does not know are not sent.
    emit(type, data) {
      const schema = eventData.get(type);
      return schema ? world.emit(type, fit(schema, data)) : null;
    },
    keep: withoutSecrets,
    now: () => world.now(),
    later: (ms) => new Date(Date.now() + ms).toISOString(),
  };
  const handlers = {};
  const owners = new Map();
  const twice = [];
  const decidedHooks = [];
  for (const area of AREAS) {
    const { onDecided, ...own } = area.handlers(ctx);
    if (onDecided) decidedHooks.push(onDecided);
    for (const [name, handler] of Object.entries(own)) {
      // One operation, one area: a second answer would silently shadow the first.
      if (owners.has(name)) twice.push(`${name} (${owners.get(name)}, ${area.name})`);
      owners.set(name, area.name);
      handlers[name] = (request) => {
        const value = handler(request);
        const op = contract.ApiContract[name];
        return value?.raw || !op ? value : fit(op.response, value);
      };
    }
  }
  if (twice.length) throw new Error(`operations answered by two areas: ${twice.join(', ')}`);
  return { handlers, decided: (approval) => decidedHooks.forEach((hook) => hook(approval)) };
}

// Automations own the mailbox sign-ins (device codes and sign-out included).
import automations from './automations.mjs';
AREAS.push(automations);

// The scripted business crew lead.
import businessCrew from './business-crew.mjs';
AREAS.push(businessCrew);

// Chat apps' group chats, and the phone path's pairing and relay.
import channels from './channels.mjs';
AREAS.push(channels);

// Business requests wait on an approval of their own; deciding it grants them.
import businessRequests from './business-requests.mjs';
AREAS.push(businessRequests);
