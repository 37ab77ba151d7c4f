import { useCallback, useEffect, useMemo, useState } from 'react';
import type { RoleTable } from '../../api/records/routing-models';
import type { AutoObjective, SessionRouting } from '../../api/records/routing';
import { picker_options, tier_text } from '../../model/role-options';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button, SegmentedControl } from '../../ui';
import { RoutingGraphView } from './routing-graph';
import {
  DEFAULT_WEIGHTS,
  GOALS,
  HARNESSES,
  grouped,
  SOURCE_LABELS,
  row_order,
  runner_line,
  status_line,
  summary_sentence,
  type Goal,
  type Option,
  type Row,
  type Run,
} from './routing-model';
import './routing.css';
import { ErrorLine } from '../../ui/error-line';

export interface ChatScope {
  id: string;
  title: string;
  routing: SessionRouting | null;
}

export interface ModelsForRolesProps {
  view?: 'table' | 'graph';
  sessionId?: string | null;
  focusRole?: string | null;
  bare?: boolean;
}

/** "Models for each role": the role table as a table or a graph, for everyone's tasks or one chat. */
export function ModelsForRoles({ view: initialView = 'table', sessionId = null, focusRole = null, bare = false }: ModelsForRolesProps) {
  const store = useVantrelStore();
  const preset = useStoreSelector((s) => s.preset);
  const [table, setTable] = useState<RoleTable | null | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [view, setView] = useState(initialView);
  const [chat, setChat] = useState<ChatScope | null>(null);

  useEffect(() => {
    let current = true;
    (store.offers('getRoleTable') ? store.api.getRoleTable() : Promise.resolve(null)).then(
      (t) => current && setTable(t),
      (e: unknown) => {
        if (!current) return;
        setError(error_message(e));
        setTable((t) => t ?? null);
      },
    );
    return () => {
      current = false;
    };
  }, [store, preset]);

  useEffect(() => {
    setChat(null);
    if (!sessionId) return;
    let current = true;
    store.api.getSession(sessionId).then(
      (d) => current && setChat({ id: sessionId, title: d.session.title || 'this chat', routing: d.session.routing ?? null }),
      () => {
        // an unread chat leaves the section unscoped in effect
      },
    );
    return () => {
      current = false;
    };
  }, [store, sessionId]);

  const run: Run = useCallback(
    async (call) => {
      setBusy(true);
      setError(null);
      try {
        const reply = await call(store);
        if (reply) setTable(reply);
        return true;
      } catch (e) {
        setError(error_message(e));
        return false;
      } finally {
        setBusy(false);
      }
    },
    [store],
  );

  const setChatRouting = async (routing: SessionRouting | null) => {
    if (!chat) return;
    setBusy(true);
    setError(null);
    try {
      const s = await store.api.setSessionRouting(chat.id, routing);
      setChat({ ...chat, routing: s.routing ?? null });
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  if (table === null && !error) return null;
  const heading = bare ? null : <h2 className="routing__title">Models for each role</h2>;
  if (table === undefined || table === null) {
    return (
      <section className="routing" aria-label="Models for each role">
        {heading}
        {table === undefined && <p className="routing__muted">Reading the roles</p>}
        <ErrorLine error={error} className="routing__error" />
      </section>
    );
  }
  const chatOrder = chat?.routing?.kind === 'order' ? chat.routing.order : null;
  return (
    <section className="routing" aria-label="Models for each role" aria-busy={busy}>
      {heading}
      <ErrorLine error={error} className="routing__error" />
      <Notices table={table} busy={busy} run={run} />
      <p className="routing__summary">{table.summary ?? summary_sentence(table)}</p>
      <AutoBox table={table} busy={busy} run={run} />
      {chat && <ChatGroup chat={chat} busy={busy} onChange={setChatRouting} />}
      <div className="routing__bar">
        <SegmentedControl
          label="Show as"
          options={[
            { value: 'table', label: 'Table' },
            { value: 'graph', label: 'Graph' },
          ]}
          value={view}
          onChange={setView}
        />
      </div>
      {table.auto.notes.length > 0 && (
        <ul className="routing__notes">
          {table.auto.notes.map((n) => (
            <li key={n}>{n}</li>
          ))}
        </ul>
      )}
      {view === 'table' ? (
        <RoleTableView table={table} busy={busy} run={run} />
      ) : (
        <RoutingGraphView table={table} busy={busy} run={run} focusRole={focusRole} sessionId={chat ? chat.id : null} chatTitle={chat?.title ?? null} chatOrder={chatOrder} />
      )}
    </section>
  );
}

const MODELS_SETTINGS = '#/settings/models';

function Notices({ table, busy, run }: { table: RoleTable; busy: boolean; run: Run }) {
  return (
    <>
      {(table.notices ?? []).map((n) =>
        n.kind === 'nothing' ? (
          <div key={n.id} role="alert" className="routing__notice routing__notice--danger">
            <p>{n.text}</p>
            <a href={`${MODELS_SETTINGS}?setting=settings-card-claude`}>Sign in to Claude</a>
            <a href={`${MODELS_SETTINGS}?setting=settings-card-chatgpt`}>Sign in to ChatGPT</a>
            <a href={`${MODELS_SETTINGS}?setting=settings-card-endpoints`}>Add a model server</a>
          </div>
        ) : (
          <div key={n.id} role="status" className="routing__notice routing__notice--warning">
            <p>{n.text}</p>
            {n.endpoint && <a href={`${MODELS_SETTINGS}?setting=settings-card-endpoints`}>{`Remove or edit ${n.endpoint}`}</a>}
            <Button size="sm" disabled={busy} onClick={() => void run((s) => s.api.dismissRoleNotice(n.id))}>
              Got it
            </Button>
          </div>
        ),
      )}
    </>
  );
}

const goal_help = (goal: Goal) => GOALS.find((g) => g.goal === goal)?.help ?? '';

/** A goal select; "custom" opens three sliders sent only by "Use these weights". */
export function ObjectivePicker({
  label,
  value,
  inherit,
  disabled,
  onChoose,
}: {
  label: string;
  value: AutoObjective | null;
  /** The inherit choice's text, when the picker has one. */
  inherit?: string;
  disabled: boolean;
  onChoose: (objective: AutoObjective | null) => void;
}) {
  const [goal, setGoal] = useState<Goal | ''>(value?.goal ?? (inherit ? '' : 'standard'));
  useEffect(() => setGoal(value?.goal ?? (inherit ? '' : 'standard')), [value, inherit]);
  const start = value?.weights ?? DEFAULT_WEIGHTS;
  const [weights, setWeights] = useState({ efficiency: Math.round(start.efficiency * 100), speed: Math.round(start.speed * 100), precision: Math.round(start.precision * 100) });
  const choose = (g: Goal | '') => {
    setGoal(g);
    if (g === '') onChoose(null);
    else if (g !== 'custom') onChoose({ goal: g });
  };
  return (
    <div className="routing__objective">
      <label>
        {label}{' '}
        <select value={goal} disabled={disabled} onChange={(e) => choose(e.target.value as Goal | '')}>
          {inherit && <option value="">{inherit}</option>}
          {GOALS.map((g) => (
            <option key={g.goal} value={g.goal}>
              {g.label}
            </option>
          ))}
        </select>
      </label>
      {goal && <p className="routing__muted">{goal_help(goal)}</p>}
      {goal === 'custom' && (
        <div className="routing__weights">
          {(
            [
              ['efficiency', 'Cost and Claude use'],
              ['speed', 'Speed'],
              ['precision', 'Precision'],
            ] as const
          ).map(([key, text]) => (
            <label key={key}>
              {text}
              <input
                type="range"
                min={0}
                max={100}
                value={weights[key]}
                disabled={disabled}
                onChange={(e) => setWeights({ ...weights, [key]: Number(e.target.value) })}
              />
              <span>{weights[key]}</span>
            </label>
          ))}
          <Button
            size="sm"
            disabled={disabled}
            onClick={() =>
              onChoose({ goal: 'custom', weights: { efficiency: weights.efficiency / 100, speed: weights.speed / 100, precision: weights.precision / 100 } })
            }
          >
            Use these weights
          </Button>
        </div>
      )}
    </div>
  );
}

function AutoBox({ table, busy, run }: { table: RoleTable; busy: boolean; run: Run }) {
  const { auto, preset } = table;
  const presetValue = auto.presets[preset] === undefined ? '' : auto.presets[preset] ? 'on' : 'off';
  return (
    <fieldset className="routing__auto" disabled={busy}>
      <legend className="routing__legend">Automatic choice</legend>
      <label className="routing__check">
        <input type="checkbox" checked={auto.enabled} onChange={(e) => void run((s) => s.api.setAutoModels({ enabled: e.target.checked }))} />
        Choose models for me
      </label>
      <label>
        {`For the ${preset} preset `}
        <select
          value={presetValue}
          onChange={(e) => {
            const v = e.target.value;
            void run((s) => s.api.setAutoModels({ preset, presetEnabled: v === '' ? null : v === 'on' }));
          }}
        >
          <option value="">as above</option>
          <option value="on">on</option>
          <option value="off">off</option>
        </select>
      </label>
      <ObjectivePicker label="Optimise for" value={auto.globalObjective ?? null} disabled={busy} onChoose={(o) => o && void run((s) => s.api.setAutoModels({ objective: o }))} />
      <ObjectivePicker
        label={`Optimise the ${preset} preset for`}
        value={auto.objectives?.[preset] ?? null}
        inherit="as above"
        disabled={busy}
        onChoose={(o) => void run((s) => s.api.setAutoModels({ preset, presetObjective: o }))}
      />
      <details className="routing__advanced">
        <summary>Advanced</summary>
        <label>
          {'Coder runs in '}
          <select value={auto.coderHarness ?? 'auto'} onChange={(e) => void run((s) => s.api.setAutoModels({ coderHarness: e.target.value as never }))}>
            {HARNESSES.map((h) => (
              <option key={h.value} value={h.value}>
                {h.label}
              </option>
            ))}
          </select>
        </label>
        <p className="routing__muted">
          Automatic runs a local coder in Claude Code once a short check shows Claude Code works with that model, and in Vantrel’s own loop until then. Choosing one here also lists
          Claude Code, Hermes and pi on each model server in the pickers.
        </p>
      </details>
      <p className="routing__muted">
        {auto.active
          ? 'Vantrel picks each role’s model from what is connected and how it did in its self-test, and picks again whenever something is added, removed, stops answering or comes back. A role you set yourself is kept.'
          : 'Off: each role uses the model set for it; a model that stops working is still skipped for the next one.'}
      </p>
    </fieldset>
  );
}

function ChatGroup({ chat, busy, onChange }: { chat: ChatScope; busy: boolean; onChange: (r: SessionRouting | null) => void }) {
  const r = chat.routing;
  const text =
    r?.kind === 'order' ? 'This chat has its own order for the coder (edit it in the graph).' : r?.kind === 'auto' ? 'This chat lets auto choose its coder.' : 'This chat uses the coder role’s models.';
  return (
    <fieldset className="routing__auto" disabled={busy}>
      <legend className="routing__legend">This chat</legend>
      <p>{text}</p>
      <ObjectivePicker
        label="This chat optimises for"
        value={r?.kind === 'auto' ? r.objective : null}
        inherit={r?.kind === 'auto' ? 'the preset’s objective' : 'not auto (the coder role’s models)'}
        disabled={busy}
        onChoose={(o) => {
          // The contract's auto routing always names its objective: the inherit choice keeps what the chat has.
          if (o) onChange({ kind: 'auto', objective: o });
        }}
      />
    </fieldset>
  );
}

function OptionSelect({
  label,
  value,
  entries,
  placeholder,
  disabled,
  onChoose,
}: {
  label: string;
  value: string;
  entries: ReturnType<typeof picker_options>;
  placeholder: string;
  disabled: boolean;
  onChoose: (ref: string) => void;
}) {
  return (
    <select aria-label={label} value={value} disabled={disabled} onChange={(e) => e.target.value && onChoose(e.target.value)}>
      <option value="">{placeholder}</option>
      {grouped(entries).map((g) => (
        <optgroup key={g.label} label={g.label}>
          {g.entries.map((e) => (
            <option key={e.ref} value={e.ref}>
              {e.text}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}

export const row_entries = (row: Row, table: RoleTable) => picker_options(row.role, table.options as never, row_order(row), table.auto.coderHarness ?? 'auto');

function RoleTableView({ table, busy, run }: { table: RoleTable; busy: boolean; run: Run }) {
  return (
    <div className="routing__rows">
      {table.roles.map((row) => (
        <RoleRow key={row.role} row={row} table={table} busy={busy} run={run} />
      ))}
    </div>
  );
}

function RoleRow({ row, table, busy, run }: { row: Row; table: RoleTable; busy: boolean; run: Run }) {
  const entries = useMemo(() => row_entries(row, table), [row, table]);
  const optionOf = (ref: string) => table.options.find((o) => o.ref === ref) as Option | undefined;
  const nameOf = (ref: string) => optionOf(ref)?.label ?? ref;
  const set = (primary: string, fallback: string[]) => void run((s) => s.api.setRoleModel(row.role, { primary, fallback: row.single ? [] : fallback }));
  const status = status_line(row, table.cloud);
  const extra = entries.filter((e) => e.ref !== row.primary && !row.fallback.includes(e.ref));
  const badge = row.pinned ? 'Set by you' : SOURCE_LABELS[row.source];
  return (
    <article className="routing__row" aria-label={row.label}>
      <header className="routing__row-head">
        <h3>{row.label}</h3>
        <Badge tone={row.source === 'auto' ? 'accent' : 'neutral'}>{badge}</Badge>
        {row.moved && <Badge tone="warning">Moved</Badge>}
      </header>
      <div className="routing__row-pick">
        <OptionSelect
          label={`Model for ${row.label}`}
          value={row.primary ?? ''}
          entries={entries}
          placeholder="Choose a model…"
          disabled={busy}
          onChoose={(ref) => set(ref, row.fallback.filter((f) => f !== ref))}
        />
        {(row.pinned || row.source === 'app') && (
          <Button size="sm" variant="ghost" disabled={busy} onClick={() => void run((s) => s.api.clearRoleModel(row.role))}>
            Back to automatic
          </Button>
        )}
      </div>
      {row.role === 'coder' && row.primary && <p className="routing__muted">{runner_line(row.primary)}</p>}
      {row.why && (
        <details>
          <summary>Why this model</summary>
          <p>{row.why}</p>
        </details>
      )}
      {status && <p className="routing__status">{status}</p>}
      {!row.single && (
        <div className="routing__fallbacks">
          <span>Fallbacks:</span>
          {row.fallback.length === 0 && <span className="routing__muted">none</span>}
          <ol>
            {row.fallback.map((ref, i) => (
              <li key={ref}>
                {nameOf(ref)}
                {optionOf(ref) && <span className="routing__muted">{` ${tier_text(optionOf(ref) as never)}`}</span>}
                <Button
                  size="sm"
                  variant="ghost"
                  aria-label={`Move ${nameOf(ref)} up`}
                  disabled={busy}
                  onClick={() => {
                    const order = row_order(row);
                    const at = i + 1;
                    [order[at - 1], order[at]] = [order[at]!, order[at - 1]!];
                    set(order[0]!, order.slice(1));
                  }}
                >
                  ↑
                </Button>
                <Button size="sm" variant="ghost" aria-label={`Remove ${nameOf(ref)}`} disabled={busy} onClick={() => set(row.primary!, row.fallback.filter((f) => f !== ref))}>
                  ✕
                </Button>
              </li>
            ))}
          </ol>
          {row.primary && extra.length > 0 && (
            <OptionSelect label={`Add a fallback for ${row.label}`} value="" entries={extra} placeholder="Add a fallback…" disabled={busy} onChoose={(ref) => set(row.primary!, [...row.fallback, ref])} />
          )}
        </div>
      )}
    </article>
  );
}
