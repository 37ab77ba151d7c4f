import type { Step, SupervisorEvent } from '../records';
import { role_name } from '../work-texts';

// How fast a step's model writes its reply.

export interface Throughput {
  tokensPerSec: number;
  live: boolean;
}

export function step_throughput(events: readonly SupervisorEvent[], stepId: string): Throughput | null {
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.stepId === stepId && e.data.message.type === 'throughput' && !e.data.message.parent) {
      return { tokensPerSec: e.data.message.tokensPerSec, live: !e.data.message.done };
    }
  }
  return null;
}

export function throughput_text(t: Throughput | null | undefined): string | null {
  if (!t || !(t.tokensPerSec > 0)) return null;
  const rate = t.tokensPerSec >= 100 ? String(Math.round(t.tokensPerSec)) : t.tokensPerSec.toFixed(1);
  return `${rate} tok/s${t.live ? '' : ' avg'}`;
}

export function throughput_rows(steps: readonly Step[], events: readonly SupervisorEvent[]): { stepId: string; label: string; text: string }[] {
  const rows: { stepId: string; label: string; text: string }[] = [];
  for (const s of steps) {
    if (s.kind !== 'agent') continue;
    const text = throughput_text(step_throughput(events, s.id));
    if (!text) continue;
    rows.push({ stepId: s.id, label: `${s.role ? role_name(s.role) : 'Agent'}${s.parentStepId ? ' (subagent)' : ''}`, text });
  }
  return rows;
}
