import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import type { RoleTable } from '../../api/records/routing-models';
import type { ApiMethods } from '../../store/client';
import { picker_options } from '../../model/role-options';
import { Button, cx } from '../../ui';
import {
  CANVAS_WIDTH,
  MAX_ORDER,
  MODEL_W,
  MODEL_X,
  NODE_H,
  ROLE_W,
  ROLE_X,
  ROW_PX,
  STATE_MARKS,
  choose_first,
  clamp,
  copy_changed,
  measures,
  model_node_aria,
  number_label,
  number_place,
  option_label,
  order_path,
  ordinal,
  put_at,
  role_display,
  role_node_texts,
  routing_graph,
  save_calls,
  side_path,
  working_copy,
  type ModelNode,
  type Option,
  type Row,
  type SaveCall,
  type WorkingCopy,
  grouped,
  type Run,
} from './routing-model';
import { tier_text } from '../../model/role-options';

export interface RoutingGraphViewProps {
  table: RoleTable;
  busy: boolean;
  run: Run;
  focusRole?: string | null;
  sessionId?: string | null;
  chatTitle?: string | null;
  chatOrder?: readonly string[] | null;
}

type Selected = { kind: 'role'; role: string } | { kind: 'model'; ref: string } | null;

const reduced_motion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

/** The role table as an editor: roles on the left, models on the right, numbered order edges between. */
export function RoutingGraphView({ table, busy, run, focusRole = null, sessionId = null, chatTitle = null, chatOrder = null }: RoutingGraphViewProps) {
  const [selected, setSelected] = useState<Selected>(focusRole && table.roles.some((r) => r.role === focusRole) ? { kind: 'role', role: focusRole } : null);
  const [focused, setFocused] = useState<string | null>(null);
  const [copies, setCopies] = useState<Record<string, WorkingCopy>>({});
  const [drag, setDrag] = useState<{ role: string; position: number; x: number; y: number } | null>(null);
  const dragRef = useRef(drag);
  dragRef.current = drag;
  const nodeRefs = useRef(new Map<string, HTMLElement>());

  const chatCoder = (role: string) => sessionId !== null && role === 'coder';
  const baseOrder = (row: Row) => working_copy(row, chatCoder(row.role) ? chatOrder : null).order;
  const orders = useMemo(() => {
    const out: Record<string, readonly string[]> = {};
    for (const row of table.roles) {
      const copy = copies[row.role];
      if (copy) out[row.role] = copy.order;
      else if (chatCoder(row.role) && chatOrder) out[row.role] = chatOrder;
    }
    return out;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- chatCoder is derived from sessionId, which is listed
  }, [table, copies, chatOrder, sessionId]);
  const graph = useMemo(() => routing_graph(table, orders), [table, orders]);
  const roleOf = (role: string) => table.roles.find((r) => r.role === role);
  const labelOfRole = (role: string) => role_display(role, roleOf(role)?.label ?? role);
  const labelOfRef = (ref: string) => option_label(ref, table.options.find((o) => o.ref === ref));

  const columns = { roles: graph.roles.map((r) => r.id), models: graph.models.map((m) => m.id) };
  const tabbable = focused && [...columns.roles, ...columns.models].includes(focused) ? focused : columns.roles[0];

  const focusNode = (id: string | undefined) => {
    if (!id) return;
    setFocused(id);
    nodeRefs.current.get(id)?.focus();
  };
  const yOf = (id: string) => graph.roles.find((r) => r.id === id)?.y ?? graph.models.find((m) => m.id === id)?.y ?? 0;
  const nearest = (y: number, ids: string[]) => ids.reduce<string | undefined>((best, id) => (best === undefined || Math.abs(yOf(id) - y) < Math.abs(yOf(best) - y) ? id : best), undefined);

  const onKey = (e: KeyboardEvent, id: string, open: () => void) => {
    const column = id.startsWith('role:') ? columns.roles : columns.models;
    const at = column.indexOf(id);
    const moves: Record<string, () => string | undefined> = {
      ArrowUp: () => column[Math.max(0, at - 1)],
      ArrowDown: () => column[Math.min(column.length - 1, at + 1)],
      Home: () => column[0],
      End: () => column.at(-1),
      ArrowRight: () => (id.startsWith('role:') ? nearest(yOf(id), columns.models) : undefined),
      ArrowLeft: () => (id.startsWith('model:') ? nearest(yOf(id), columns.roles) : undefined),
    };
    if (moves[e.key]) {
      e.preventDefault();
      focusNode(moves[e.key]!());
    } else if (e.key === 'Escape') {
      setSelected(null);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      open();
    }
  };

  const editCopy = (row: Row, change: (c: WorkingCopy) => WorkingCopy) =>
    setCopies((cs) => ({ ...cs, [row.role]: change(cs[row.role] ?? working_copy(row, chatCoder(row.role) ? chatOrder : null)) }));

  const drop = (ref: string) => {
    const d = dragRef.current;
    if (!d) return;
    setDrag(null);
    dragRef.current = null;
    const row = roleOf(d.role);
    if (!row) return;
    editCopy(row, (c) => ({ ...c, order: put_at(c.order, d.position, ref) }));
    setSelected({ kind: 'role', role: row.role });
  };

  const startDrag = (e: ReactPointerEvent, role: string, position: number) => {
    if (busy) return;
    e.preventDefault();
    (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
    setDrag({ role, position, x: e.clientX, y: e.clientY });
  };
  const moveDrag = (e: ReactPointerEvent) => {
    if (dragRef.current) setDrag({ ...dragRef.current, x: e.clientX, y: e.clientY });
  };
  const endDrag = (e: ReactPointerEvent) => {
    if (!dragRef.current) return;
    const under = document.elementFromPoint?.(e.clientX, e.clientY)?.closest<HTMLElement>('[data-model-ref]');
    if (under?.dataset.modelRef) drop(under.dataset.modelRef);
    else setDrag(null);
  };

  const isLit = (from: string, to: string) => (selected?.kind === 'role' && from === `role:${selected.role}`) || (selected?.kind === 'model' && to === `model:${selected.ref}`);
  const providerSlot = (m: ModelNode | undefined) => graph.providers.find((p) => p.key === m?.provider)?.slot ?? 0;

  const height = graph.rows * ROW_PX;
  const selRow = selected?.kind === 'role' ? roleOf(selected.role) : undefined;
  const selModel = selected?.kind === 'model' ? graph.models.find((m) => m.ref === selected.ref) : undefined;

  return (
    <div className={cx('rgraph', reduced_motion() && 'rgraph--still')}>
      <GraphKey providers={graph.providers} />
      <div
        className="rgraph__body"
        onKeyDown={(e) => {
          // Escape inside a panel closes it and puts the focus back on its node.
          if (e.key !== 'Escape' || !selected || !(e.target as Element).closest('.rgraph__panel')) return;
          const id = selected.kind === 'role' ? `role:${selected.role}` : `model:${selected.ref}`;
          setSelected(null);
          focusNode(id);
        }}
      >
        <div className="rgraph__canvas" style={{ width: CANVAS_WIDTH, height }} onPointerMove={moveDrag}>
          <svg className="rgraph__edges" width={CANVAS_WIDTH} height={height} aria-hidden="true">
            {graph.edges.map((e) => {
              if (e.kind !== 'order') {
                return <path key={e.id} d={side_path(yOf(e.from), yOf(e.to), e.kind)} className={`rgraph__side rgraph__side--${e.kind}`} />;
              }
              const model = graph.models.find((m) => m.id === e.to);
              return (
                <path
                  key={e.id}
                  d={order_path(yOf(e.from), yOf(e.to))}
                  className={cx('rgraph__edge', e.position === 0 ? 'rgraph__edge--first' : 'rgraph__edge--fallback', isLit(e.from, e.to) && 'is-lit', `provider-${providerSlot(model)}`)}
                />
              );
            })}
          </svg>
          {graph.roles.map((r) => {
            const order = orders[r.row.role] ?? baseOrder(r.row);
            const texts = role_node_texts(r.row, order, table.auto.active, labelOfRef);
            const open = () => setSelected((s) => (s?.kind === 'role' && s.role === r.row.role ? null : { kind: 'role', role: r.row.role }));
            return (
              <button
                key={r.id}
                ref={(el) => void (el ? nodeRefs.current.set(r.id, el) : nodeRefs.current.delete(r.id))}
                type="button"
                className={cx('rgraph__node rgraph__role', selRow?.role === r.row.role && 'is-selected')}
                style={{ left: ROLE_X, top: r.y * ROW_PX, width: ROLE_W, height: NODE_H }}
                tabIndex={tabbable === r.id ? 0 : -1}
                aria-label={texts.aria}
                aria-pressed={selRow?.role === r.row.role}
                onFocus={() => setFocused(r.id)}
                onClick={open}
                onKeyDown={(e) => onKey(e, r.id, open)}
              >
                <span className="rgraph__name">{r.row.label}</span>
                {texts.tags.length > 0 && <span className="rgraph__tags">{texts.tags.join(' · ')}</span>}
              </button>
            );
          })}
          {graph.models.map((m) => {
            const tier = m.option ? tier_text(m.option as never) : 'unlisted';
            const open = () => setSelected((s) => (s?.kind === 'model' && s.ref === m.ref ? null : { kind: 'model', ref: m.ref }));
            return (
              <button
                key={m.id}
                ref={(el) => void (el ? nodeRefs.current.set(m.id, el) : nodeRefs.current.delete(m.id))}
                type="button"
                data-model-ref={m.ref}
                className={cx('rgraph__node rgraph__model', `provider-${providerSlot(m)}`, selModel?.ref === m.ref && 'is-selected', drag && 'is-target')}
                style={{ left: MODEL_X, top: m.y * ROW_PX, width: MODEL_W, height: NODE_H }}
                tabIndex={tabbable === m.id ? 0 : -1}
                aria-label={model_node_aria(m, tier, graph.providers, labelOfRole)}
                aria-pressed={selModel?.ref === m.ref}
                onFocus={() => setFocused(m.id)}
                onClick={open}
                onPointerUp={() => drop(m.ref)}
                onKeyDown={(e) => onKey(e, m.id, open)}
              >
                <span className="rgraph__swatch" aria-hidden="true" />
                <span className="rgraph__name">{option_label(m.ref, m.option)}</span>
                {STATE_MARKS[m.state] && <span className="rgraph__mark" data-mark={STATE_MARKS[m.state]} aria-hidden="true" />}{' '}
                <span className="rgraph__tags">{tier}</span>
              </button>
            );
          })}
          {graph.edges
            .filter((e) => e.kind === 'order')
            .map((e) => {
              const role = e.from.slice('role:'.length);
              const model = graph.models.find((m) => m.id === e.to)!;
              const at = number_place(e.position, yOf(e.from), model.y);
              const dragging = drag?.role === role && drag.position === e.position;
              return (
                <button
                  key={`n:${e.id}`}
                  type="button"
                  tabIndex={-1}
                  className={cx('rgraph__number', e.position === 0 && 'rgraph__number--first', isLit(e.from, e.to) && 'is-lit', dragging && 'is-dragging')}
                  style={{ left: at.x - 10, top: at.y - 10 }}
                  aria-label={number_label(labelOfRole(role), e.position, option_label(model.ref, model.option))}
                  onClick={() => setSelected({ kind: 'role', role })}
                  onPointerDown={(ev) => startDrag(ev, role, e.position)}
                  onPointerUp={endDrag}
                  onPointerCancel={() => setDrag(null)}
                >
                  {e.position + 1}
                </button>
              );
            })}
          {drag && (
            <span className="rgraph__ghost" aria-hidden="true" style={{ position: 'fixed', left: drag.x - 10, top: drag.y - 10 }}>
              {drag.position + 1}
            </span>
          )}
        </div>
        {selRow && (
          <RolePanel
            key={selRow.role}
            row={selRow}
            table={table}
            busy={busy}
            copy={copies[selRow.role] ?? null}
            chatTitle={chatCoder(selRow.role) ? chatTitle : null}
            chatOrder={chatCoder(selRow.role) ? chatOrder : null}
            onEdit={(change) => editCopy(selRow, change)}
            onDrop={() => {
              setCopies(({ [selRow.role]: _, ...rest }) => rest);
              setSelected(null);
            }}
            onSave={async (copy) => {
              const calls = save_calls(selRow, copy, { sessionId: chatCoder(selRow.role) ? sessionId : null, chatOrder, autoActive: table.auto.active });
              const ok = await run(async (s) => {
                let last: RoleTable | null = null;
                for (const c of calls) {
                  if (c.op === 'setSessionRouting') await s.api.setSessionRouting(...c.args);
                  else last = await save_role(s.api, c);
                }
                return last ?? (s.offers('getRoleTable') ? await s.api.getRoleTable() : null);
              });
              if (ok) {
                setCopies(({ [selRow.role]: _, ...rest }) => rest);
                setSelected(null);
              }
            }}
          />
        )}
        {selModel && <ModelPanel model={selModel} table={table} providers={graph.providers} onOpenRole={(role) => setSelected({ kind: 'role', role })} onClose={() => setSelected(null)} />}
      </div>
    </div>
  );
}

function GraphKey({ providers }: { providers: ReturnType<typeof routing_graph>['providers'] }) {
  return (
    <ul className="rgraph__key" aria-label="Key">
      {providers.map((p) => (
        <li key={p.key} className={`provider-${p.slot}`}>
          <span className="rgraph__swatch" aria-hidden="true" />
          {p.label}
        </li>
      ))}
      <li>Role</li>
      <li>Model</li>
      <li>● Loaded now</li>
      <li>✕ Down</li>
      <li>? No self-test yet</li>
      <li className="rgraph__line rgraph__line--first">First choice</li>
      <li className="rgraph__line rgraph__line--fallback">Fallback, in order (drag its number onto another model to reorder)</li>
      <li className="rgraph__line rgraph__line--flow">Hands the task on to</li>
      <li className="rgraph__line rgraph__line--spawn">Starts subagents</li>
    </ul>
  );
}

function Measures({ option }: { option: Option | undefined }) {
  if (!option) return <p className="routing__muted">Not listed by its endpoint: nothing measured.</p>;
  return (
    <dl className="rgraph__measures">
      {measures(option).map(([k, v]) => (
        <div key={k}>
          <dt>{k}</dt>
          <dd>{v}</dd>
        </div>
      ))}
    </dl>
  );
}

function RolePanel({
  row,
  table,
  busy,
  copy: held,
  chatTitle,
  chatOrder,
  onEdit,
  onDrop,
  onSave,
}: {
  row: Row;
  table: RoleTable;
  busy: boolean;
  copy: WorkingCopy | null;
  chatTitle: string | null;
  chatOrder: readonly string[] | null;
  onEdit: (change: (c: WorkingCopy) => WorkingCopy) => void;
  onDrop: () => void;
  onSave: (copy: WorkingCopy) => void;
}) {
  const copy = held ?? working_copy(row, chatOrder);
  const changed = copy_changed(row, copy, chatOrder);
  const entries = picker_options(row.role, table.options as never, copy.order, table.auto.coderHarness ?? 'auto');
  const labelOf = (ref: string) => option_label(ref, table.options.find((o) => o.ref === ref));
  const first = copy.order[0];
  const headRef = useRef<HTMLHeadingElement>(null);
  useEffect(() => headRef.current?.focus(), []);
  const move = (i: number, by: number) =>
    onEdit((c) => {
      const order = [...c.order];
      [order[i], order[i + by]] = [order[i + by]!, order[i]!];
      return { ...c, order };
    });
  const [dragged, setDragged] = useState<number | null>(null);
  return (
    <aside className="rgraph__panel" aria-label={`Role ${row.label}`}>
      <h3 ref={headRef} tabIndex={-1}>
        {row.label}
      </h3>
      {chatTitle && <p>{`The coder’s order here is for ${chatTitle} only.`}</p>}
      {(row.summary ?? row.why) && <p className="routing__muted">{row.summary ?? row.why}</p>}
      <label>
        {'Model '}
        <select aria-label="Model" value={first ?? ''} disabled={busy} onChange={(e) => e.target.value && onEdit((c) => choose_first(c, e.target.value, row.single))}>
          <option value="">Choose a model…</option>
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
      </label>
      {!row.single && (
        <div className="rgraph__order">
          <p>Order (first, then fallbacks)</p>
          <ol>
            {copy.order.map((ref, i) => (
              <li
                key={ref}
                draggable
                onDragStart={() => setDragged(i)}
                onDragOver={(e) => e.preventDefault()}
                onDrop={() => {
                  if (dragged === null || dragged === i) return;
                  onEdit((c) => {
                    const order = [...c.order];
                    const [taken] = order.splice(dragged, 1);
                    order.splice(i, 0, taken!);
                    return { ...c, order };
                  });
                  setDragged(null);
                }}
              >
                <span>{`${ordinal(i + 1)} · ${labelOf(ref)}`}</span>
                <Button size="sm" variant="ghost" aria-label={`Move ${labelOf(ref)} up`} disabled={busy || i === 0} onClick={() => move(i, -1)}>
                  ↑
                </Button>
                <Button size="sm" variant="ghost" aria-label={`Move ${labelOf(ref)} down`} disabled={busy || i === copy.order.length - 1} onClick={() => move(i, 1)}>
                  ↓
                </Button>
                <Button
                  size="sm"
                  variant="ghost"
                  aria-label={`Remove ${labelOf(ref)}`}
                  disabled={busy || copy.order.length <= 1}
                  onClick={() => onEdit((c) => ({ ...c, order: c.order.filter((r) => r !== ref) }))}
                >
                  ✕
                </Button>
              </li>
            ))}
          </ol>
          {copy.order.length < MAX_ORDER && (
            <select aria-label="Add a fallback" value="" disabled={busy} onChange={(e) => e.target.value && onEdit((c) => ({ ...c, order: [...c.order, e.target.value] }))}>
              <option value="">Add a fallback…</option>
              {entries
                .filter((e) => !copy.order.includes(e.ref))
                .map((e) => (
                  <option key={e.ref} value={e.ref}>
                    {e.text}
                  </option>
                ))}
            </select>
          )}
        </div>
      )}
      {row.role === 'subagent' && (
        <label>
          {'Subagents at once (per task) '}
          <input
            type="number"
            min={1}
            max={8}
            value={copy.parallel ?? 1}
            disabled={busy}
            onChange={(e) => onEdit((c) => ({ ...c, parallel: clamp(Number(e.target.value) || 1, 1, 8) }))}
          />
        </label>
      )}
      {row.role === 'coder' && (
        <label>
          {'Subagents it may start per task (0 = none) '}
          <input
            type="number"
            min={0}
            max={32}
            value={copy.subagents ?? 0}
            disabled={busy}
            onChange={(e) => onEdit((c) => ({ ...c, subagents: clamp(Number(e.target.value) || 0, 0, 32) }))}
          />
        </label>
      )}
      {row.limitsWhy && <p className="routing__muted">{`Now: ${row.limitsWhy}`}</p>}
      {table.auto.active && !chatTitle && (
        <label className="routing__check">
          <input type="checkbox" checked={copy.pinned} disabled={busy} onChange={(e) => onEdit((c) => ({ ...c, pinned: e.target.checked }))} />
          Pinned (Choose models for me leaves it alone)
        </label>
      )}
      {first && <h4>{`Measured for ${labelOf(first)}`}</h4>}
      {first && <Measures option={table.options.find((o) => o.ref === first)} />}
      <div className="rgraph__actions">
        <Button variant="primary" disabled={busy || !changed || copy.order.length === 0} onClick={() => onSave(copy)}>
          Save
        </Button>
        <Button onClick={onDrop}>{changed ? 'Cancel' : 'Close'}</Button>
      </div>
    </aside>
  );
}

const MODEL_STATE_WORDS = { down: 'down', untested: 'not tested yet', loaded: 'loaded', healthy: 'answering' } as const;

function ModelPanel({
  model,
  table,
  providers,
  onOpenRole,
  onClose,
}: {
  model: ModelNode;
  table: RoleTable;
  providers: ReturnType<typeof routing_graph>['providers'];
  onOpenRole: (role: string) => void;
  onClose: () => void;
}) {
  const provider = providers.find((p) => p.key === model.provider);
  const headRef = useRef<HTMLHeadingElement>(null);
  useEffect(() => headRef.current?.focus(), [model.ref]);
  return (
    <aside className="rgraph__panel" aria-label={`Model ${option_label(model.ref, model.option)}`}>
      <h3 ref={headRef} tabIndex={-1}>
        {option_label(model.ref, model.option)}
      </h3>
      <p className={`rgraph__provider provider-${provider?.slot ?? 0}`}>
        <span className="rgraph__swatch" aria-hidden="true" />
        {`${provider?.label ?? model.provider} · ${MODEL_STATE_WORDS[model.state]}`}
      </p>
      <Measures option={model.option ?? undefined} />
      <p>Used by</p>
      <div className="rgraph__uses">
        {model.usedBy.map((u) => {
          const label = role_display(u.role, table.roles.find((r) => r.role === u.role)?.label ?? u.role);
          return (
            <Button key={u.role} size="sm" onClick={() => onOpenRole(u.role)}>
              {`${ordinal(u.position + 1)} for ${label}`}
            </Button>
          );
        })}
      </div>
      <div className="rgraph__actions">
        <Button onClick={onClose}>Close</Button>
      </div>
    </aside>
  );
}

/** One role's saved change; each answers with the new table. */
function save_role(api: ApiMethods, c: Exclude<SaveCall, { op: 'setSessionRouting' }>): Promise<RoleTable> {
  if (c.op === 'setRoleModel') return api.setRoleModel(...c.args);
  if (c.op === 'pinRoleModel') return api.pinRoleModel(...c.args);
  return api.setRoleLimits(...c.args);
}
