import type { LiveMessage, SupervisorEvent } from './records';
import type { LiveEntries, LiveReply } from './thread-block';

/** Folds one streamed reply delta into the live entries of its task. */
export function merge_live(entries: LiveEntries, message: LiveMessage): LiveEntries {
  const { stepId, message: delta } = message.data;
  if (delta.type !== 'reply_delta' || delta.text === '') return entries;
  const held = entries[stepId];
  if (held && delta.turn < held.turn) return entries;
  let next: LiveReply;
  if (!held || delta.turn > held.turn || delta.offset === 0) {
    // The start of the reply was missed when the first piece lies further in.
    const text = delta.offset === 0 ? delta.text : `… ${delta.text}`;
    next = { stepId, turn: delta.turn, text, end: delta.offset + delta.text.length, at: message.at };
  } else if (delta.offset === held.end) {
    next = { ...held, text: held.text + delta.text, end: held.end + delta.text.length };
  } else if (delta.offset < held.end) {
    const beyond = delta.text.slice(held.end - delta.offset);
    if (beyond === '') return entries;
    next = { ...held, text: held.text + beyond, end: held.end + beyond.length };
  } else {
    next = { ...held, text: `${held.text} … ${delta.text}`, end: delta.offset + delta.text.length };
  }
  return { ...entries, [stepId]: next };
}

/** Per step, the highest turn its events already contain; Infinity once it finished. */
export function covered_turns(events: readonly SupervisorEvent[]): Map<string, number> {
  const covered = new Map<string, number>();
  const raise = (stepId: string, turn: number) => {
    if (turn > (covered.get(stepId) ?? -Infinity)) covered.set(stepId, turn);
  };
  for (const ev of events) {
    if (ev.type === 'step.finished') raise(ev.data.step.id, Infinity);
    else if (ev.type === 'step.progress') {
      const m = ev.data.message;
      if (m.type === 'finished') raise(ev.data.stepId, Infinity);
      else if ((m.type === 'assistant' || m.type === 'usage' || m.type === 'tool_call') && !('parent' in m && m.parent)) {
        raise(ev.data.stepId, m.turn);
      }
    }
  }
  return covered;
}

function uncovered(entries: LiveEntries, events: readonly SupervisorEvent[]): LiveReply[] {
  const covered = covered_turns(events);
  return Object.values(entries).filter((e) => e.turn > (covered.get(e.stepId) ?? -Infinity));
}

/** The live entries to show: not yet covered and not blank. */
export function visible_live(entries: LiveEntries, events: readonly SupervisorEvent[]): LiveReply[] {
  return uncovered(entries, events).filter((e) => e.text.trim() !== '');
}

/** Drops the entries the events now cover; the same object when nothing was dropped. */
export function prune_live(entries: LiveEntries, events: readonly SupervisorEvent[]): LiveEntries {
  const keep = uncovered(entries, events);
  if (keep.length === Object.keys(entries).length) return entries;
  return Object.fromEntries(keep.map((e) => [e.stepId, e]));
}
