import { useMemo } from 'react';
import type { Turn } from '../../conversation/thread/turn-view';
import { count } from '../../model/format';
import type { SupervisorEvent } from '../../model/records';
import { context_usage } from '../../model/thread-notes';
import { parse_args, strip_workspace, tool_name } from '../../model/tool-calls';
import { useStoreSelector } from '../../store/hooks';
import { Meter } from '../../ui';
import { tools_of } from './tool-blocks';

// The Context tab: what fills the model's window on the next turn.

function newest_usage(events: readonly SupervisorEvent[]) {
  let stepId: string | null = null;
  for (let i = events.length - 1; i >= 0 && stepId === null; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.message.type === 'usage') stepId = e.data.stepId;
  }
  if (stepId === null) return null;
  const messages = events.flatMap((e) => (e.type === 'step.progress' && e.data.stepId === stepId ? [e.data.message] : []));
  return context_usage(messages);
}

function useContextWindow(model: string | null): number | null {
  const qualifications = useStoreSelector((s) => s.qualifications);
  if (!model) return null;
  const q = [...qualifications].reverse().find((x) => x.ref === model && x.report);
  return q?.report?.contextTokens || null;
}

export function ContextMeter({ model, events }: { model: string | null; events: readonly SupervisorEvent[] }) {
  const usage = useMemo(() => newest_usage(events), [events]);
  const window = useContextWindow(model);
  if (!usage) return null;
  return (
    <div className="details-pane__foot">
      <span>
        <strong>Context</strong> {window ? `${count(usage.tokens)} of ${count(window)}` : `${count(usage.tokens)} tokens`}
      </span>
      {window && <Meter value={usage.tokens / window} label="Context used" tone={usage.tokens / window >= 0.9 ? 'warning' : 'accent'} />}
      {usage.compactions > 0 && <span className="muted">Compacted {usage.compactions} time{usage.compactions === 1 ? '' : 's'}.</span>}
    </div>
  );
}

export function ContextTab({ model, events, blocks }: { model: string | null; events: readonly SupervisorEvent[]; blocks: readonly Turn['blocks'][number][] }) {
  const usage = useMemo(() => newest_usage(events), [events]);
  const reads = useMemo(() => {
    const seen = new Set<string>();
    for (const b of tools_of(blocks)) {
      if (tool_name(b.call.name) !== 'Read') continue;
      const a = parse_args(b.call.args) as { file_path?: unknown; path?: unknown } | null;
      const path = typeof a?.file_path === 'string' ? a.file_path : typeof a?.path === 'string' ? a.path : null;
      if (path) seen.add(strip_workspace(path));
    }
    return [...seen];
  }, [blocks]);
  return (
    <div className="context-tab">
      <dl className="facts">
        <dt>Model</dt>
        <dd>{model ?? 'none yet'}</dd>
        <dt>In context</dt>
        <dd>{usage ? `${count(usage.tokens)} tokens` : 'no turns yet'}</dd>
        <dt>Turn</dt>
        <dd>{usage ? (usage.maxTurns ? `${usage.turn} of ${usage.maxTurns}` : `${usage.turn}`) : '–'}</dd>
        <dt>Compactions</dt>
        <dd>{usage?.compactions ?? 0}</dd>
      </dl>
      <h3 className="panel-subtitle">Files read</h3>
      {reads.length === 0 ? (
        <p className="muted">None yet.</p>
      ) : (
        <ul className="files-read">
          {reads.map((r) => (
            <li key={r}>
              <code>{r}</code>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

// ---- team ----
