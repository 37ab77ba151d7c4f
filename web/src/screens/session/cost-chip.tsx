/**
 * CostChip: a button with what a conversation used, opening "Usage breakdown".
 *
 * Props, one of:
 *   { task }                 the session of `task`: its usage is read with `sessionCost`;
 *                            the project line comes from the task's repo
 *   { usage }                usage given by the caller (a chat's per-model message usage:
 *                            rows of `chat_usage(messages).rows` fit as they are)
 * and optionally:
 *   helpers                  crew helpers with their cost, listed under "By helper"
 *   repo                     the project of the project line (defaults to the task's repo)
 */
import { useCallback, useId, useMemo, useRef, useState } from 'react';
import type { DemoStatus } from '../../api/records/sharing';
import { task_cost_summary, helper_costs, project_cost_line, type CostContext, type ModelUsage } from '../../model/costs';
import { window_usage_text } from '../../model/claude-windows';
import { count } from '../../model/format';
import { ref_kind, type ModelKind } from '../../model/model-refs';
import type { Task } from '../../model/records';
import { useStoreSelector } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import type { VantrelStore } from '../../store/store';
import { useDismiss } from './use-dismiss';
import './session.css';

export interface GivenUsage {
  model: string;
  kind?: ModelKind | undefined;
  inputTokens: number;
  outputTokens: number;
  costUsd: number;
  ms: number;
}

export type CostChipProps = ({ task: Task; usage?: undefined } | { usage: readonly GivenUsage[]; task?: undefined }) & {
  helpers?: readonly { name: string; costUsd: number }[] | undefined;
  repo?: string | null | undefined;
};

/** Models in the order first seen, with their totals; the summary's rows follow the same order. */
export function usage_by_model(usage: readonly ModelUsage[]): ModelUsage[] {
  const byModel = new Map<string, ModelUsage>();
  for (const u of usage) {
    const held = byModel.get(u.model);
    if (!held) byModel.set(u.model, { ...u });
    else {
      held.inputTokens += u.inputTokens;
      held.outputTokens += u.outputTokens;
      held.costUsd += u.costUsd;
      held.ms += u.ms;
    }
  }
  return [...byModel.values()];
}

/** The demo allowance as the headline reads it; null unless joined. */
export function demo_context(status: DemoStatus | null): CostContext['demo'] {
  if (!status || !status.joined || !status.allowance) return null;
  const a = status.allowance;
  if (a.claudeUnlimited) return { used: 0, limit: null };
  const limit = a.claudeUsdPerDay ?? null;
  return { used: limit === null ? 0 : Math.max(0, limit - a.remaining.claudeUsd), limit };
}

const optional = async <T,>(run: () => Promise<T>): Promise<T | null> => {
  try {
    return await run();
  } catch {
    return null;
  }
};

function useSessionUsage(task: Task | undefined) {
  const version = useStoreSelector((s) => s.spendVersion);
  const steps = useStoreSelector((s) => (task ? (s.details[task.id]?.steps.length ?? 0) : 0));
  const key = task ? `session-cost:${task.sessionId ?? task.id}:${version}:${steps}:${task.state}` : null;
  return useKeyedQuery(key, (store) => store.api.sessionCost(task?.sessionId ?? task?.id ?? ''));
}

export function CostChip(props: CostChipProps) {
  const { task, helpers } = props;
  const endpoints = useStoreSelector((s) => s.endpoints);
  const windows = useStoreSelector((s) => s.windows);
  const version = useStoreSelector((s) => s.spendVersion);
  const session = useSessionUsage(task);
  const roles = useKeyedQuery('roles', (store) => store.api.listRoles());
  const demo = useKeyedQuery('demo-status', (store: VantrelStore) => optional(() => store.api.demoStatus()));
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, box, close);
  const panelId = useId();
  const repo = props.repo ?? task?.repo ?? null;
  const today = useKeyedQuery(open ? `usage-today:${version}` : null, (store) => store.api.getUsage(1));
  const project = useKeyedQuery(open && repo ? `project-cost:${repo}:${version}` : null, (store) => store.api.getProjectCost(repo ?? ''));

  const rows = useMemo<ModelUsage[] | null>(() => {
    if (props.usage) return usage_by_model(props.usage.map((u) => ({ ...u, kind: u.kind ?? ref_kind(u.model, endpoints) })));
    if (!session.data) return null;
    return usage_by_model(
      session.data.models.map((m) => ({ model: m.model, kind: m.kind, inputTokens: m.inputTokens, outputTokens: m.outputTokens, costUsd: m.costUsd, ms: m.wallMs })),
    );
  }, [props.usage, session.data, endpoints]);

  const meterWindow = windows.find((w) => w.utilization !== null);
  const ctx: CostContext = {
    claudeMode: roles.data?.claudeMode ?? null,
    meter: meterWindow ? window_usage_text(meterWindow) : null,
    demo: demo_context(demo.data ?? null),
    today: today.data ? today.data.today : null,
  };
  const summary = rows ? task_cost_summary(rows, ctx) : null;
  const loading = rows === null && session.loading;
  const headline = summary?.headline ?? (loading ? '…' : 'no usage yet');
  const withCost = (helpers ?? []).filter((h) => h.costUsd > 0);
  const projectLine = project.data && repo ? project_cost_line(repo, { costUsd: project.data.totals.costUsd, tokens: project.data.totals.inputTokens + project.data.totals.outputTokens }) : null;

  return (
    <div className="cost-chip" ref={box}>
      <button
        type="button"
        className="chip cost-chip__button"
        aria-label={`This conversation: ${headline}`}
        title="What this conversation used: click for the breakdown"
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        {headline}
      </button>
      {open && (
        <div className="cost-chip__panel" id={panelId} role="dialog" aria-label="Usage breakdown">
          <h3 className="cost-chip__title">Usage breakdown</h3>
          <p className="cost-chip__headline">{summary?.headline ?? 'No usage yet'}</p>
          {session.error && !rows && <p className="tone-danger">{session.error}</p>}
          {summary && rows && (
            <table className="cost-chip__table" aria-label="By model">
              <caption>By model</caption>
              <tbody>
                {summary.models.map((m, i) => {
                  const r = rows[i];
                  const tokens = r && r.inputTokens + r.outputTokens > 0 ? `${count(r.inputTokens)} in · ${count(r.outputTokens)} out` : null;
                  return (
                    <tr key={`${m.label}:${i}`}>
                      <th scope="row">{m.label}</th>
                      <td>{[tokens, m.cost, m.rate].filter(Boolean).join(' · ')}</td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          )}
          {withCost.length > 0 && (
            <table className="cost-chip__table" aria-label="By helper">
              <caption>By helper</caption>
              <tbody>
                {helper_costs(withCost).map((h, i) => (
                  <tr key={`${h.label}:${i}`}>
                    <th scope="row">{h.label}</th>
                    <td>{h.cost}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {projectLine && <p className="cost-chip__line">{projectLine}</p>}
          {summary?.today ? <p className="cost-chip__line">{summary.today}</p> : null}
        </div>
      )}
    </div>
  );
}
