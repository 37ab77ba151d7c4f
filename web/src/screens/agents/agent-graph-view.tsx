import { useEffect, useMemo, useRef, useState } from 'react';
import type { RoleTable } from '../../api/records/routing-models';
import {
  agent_graph,
  change_model_hash,
  drawn_rows,
  graph_area_height,
  graph_layout,
  MAX_ROWS,
  NODE_HEIGHT,
  NODE_TOOLTIP,
  NODE_WIDTH,
  node_label,
  node_model_button,
  node_routing_role,
  node_subagents,
  STATE_MARKS,
  subagent_badge,
  type GraphNode,
  type Routing,
} from './agent-graph';
import { build_thread } from '../../model/build-thread';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';
import type { ThreadBlock } from '../../model/thread-block';
import { useNow } from '../../store/hooks';
import { Button, GlyphText, cx } from '../../ui';
import { provider_key, providers_of, type Provider } from '../routing/routing-model';
import './agents.css';

export interface AgentGraphProps {
  task: Task;
  detail: TaskDetail | null | undefined;
  events: readonly SupervisorEvent[];
  queueReason?: string | null;
  decisions?: readonly Routing[];
  onOpenStep?: (stepId: string, node: GraphNode) => void;
  onChangeModel?: (role: string, node: GraphNode) => void;
  maxRows?: number;
  providers?: readonly Provider[];
  options?: RoleTable['options'];
  showKey?: boolean;
}

const reduced_motion = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
const squash = (text: string) => {
  const one = text.replace(/\s+/g, ' ').trim();
  return one.length > 160 ? `${one.slice(0, 159)}…` : one;
};

/** A step's last 8 thread items as transcript lines. */
export function transcript_lines(blocks: readonly ThreadBlock[], stepId: string): { kind: 'said' | 'tool' | 'note' | 'done'; text: string }[] {
  const out: { kind: 'said' | 'tool' | 'note' | 'done'; text: string }[] = [];
  for (const b of blocks) {
    if (b.stepId !== stepId) continue;
    if (b.kind === 'assistant') out.push({ kind: 'said', text: squash(b.text) });
    else if (b.kind === 'tool') out.push({ kind: 'tool', text: squash(`${b.call.name}${b.result ? (b.result.ok ? ' ✓' : ' ✕') : ' …'}`) });
    else if (b.kind === 'note' || b.kind === 'steer' || b.kind === 'question') out.push({ kind: 'note', text: squash(b.text) });
    else if (b.kind === 'finished') out.push({ kind: 'done', text: squash((b.message as { summary?: string }).summary ?? '') });
  }
  return out.slice(-8);
}

const STATE_CLASS: Record<GraphNode['state'], string> = { waiting: 'is-waiting', running: 'is-running', done: 'is-done', failed: 'is-failed', stopped: 'is-stopped' };

/** A task as a tree of its agents; only the rows near the visible part are drawn. */
export function AgentGraph({
  task,
  detail,
  events,
  queueReason = null,
  decisions,
  onOpenStep,
  onChangeModel,
  maxRows = MAX_ROWS,
  providers,
  options = [],
  showKey = false,
}: AgentGraphProps) {
  const now = useNow(1000);
  const blocks = useMemo(() => build_thread({ task, detail, events }), [task, detail, events]);
  const graph = agent_graph({ task, detail, events, queueReason, decisions, blocks });
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const layout = graph_layout(graph, expanded);
  const [detailOf, setDetailOf] = useState<string | null>(null);
  const [routingOf, setRoutingOf] = useState<string | null>(null);
  const areaHeight = graph_area_height(layout.rows.length, maxRows);
  const [view, setView] = useState({ top: 0, height: areaHeight });
  const areaRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const el = areaRef.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setView((v) => ({ ...v, height: el.clientHeight || v.height })));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const optionOf = useMemo(() => new Map(options.map((o) => [o.ref, o])), [options]);
  const slots = useMemo(() => {
    const keys = graph.nodes.filter((n) => n.modelRef).map((n) => provider_key(n.modelRef!, optionOf.get(n.modelRef!)));
    const list = providers ?? providers_of(keys);
    return { list, used: providers_of(keys).map((p) => list.find((q) => q.key === p.key) ?? p) };
  }, [graph, providers, optionOf]);
  const slotOf = (n: GraphNode) => (n.modelRef ? (slots.list.find((p) => p.key === provider_key(n.modelRef!, optionOf.get(n.modelRef!)))?.slot ?? 0) : null);

  const { first, last } = drawn_rows(view.top, view.height, layout.rows.length);
  const shown = layout.rows.slice(first, last + 1);
  const shownIds = new Set(shown.map((r) => r.node.id));
  const toggle = (set: ReadonlySet<string>, id: string) => {
    const next = new Set(set);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    return next;
  };
  const byId = new Map(layout.rows.map((r) => [r.node.id, r.node]));
  const detailNode = detailOf ? byId.get(detailOf) : undefined;
  const routingNode = routingOf ? byId.get(routingOf) : undefined;

  const changeModel = (node: GraphNode) => {
    const role = node_routing_role(node);
    if (!role) return;
    if (onChangeModel) onChangeModel(role, node);
    else window.location.hash = change_model_hash(task.id, role);
  };

  return (
    <div className={cx('agraph', reduced_motion() && 'agraph--still')}>
      {showKey && (
        <ul className="agraph__key" aria-label="Key">
          {slots.used.map((p) => (
            <li key={p.key} className={`provider-${p.slot}`}>
              <span className="agraph__swatch" aria-hidden="true" />
              {p.label}
            </li>
          ))}
          <li className="agraph__key-state is-running">Running (glows)</li>
          <li className="agraph__key-state is-waiting">Waiting (dashed)</li>
          <li className="agraph__key-state is-done">Done ✓</li>
          <li className="agraph__key-state is-failed">Failed ✕</li>
        </ul>
      )}
      <div
        ref={areaRef}
        className="agraph__area"
        style={{ maxHeight: areaHeight }}
        onScroll={(e) => {
          const el = e.currentTarget;
          setView({ top: el.scrollTop, height: el.clientHeight || areaHeight });
        }}
      >
        <div className="agraph__canvas" style={{ width: layout.width, height: layout.height }}>
          <svg className="agraph__edges" width={layout.width} height={layout.height} aria-hidden="true">
            {layout.edges
              .filter((e) => shownIds.has(e.to) || shownIds.has(e.from))
              .map((e) => (
                <path key={e.id} d={e.path} className={cx('agraph__edge', e.active && 'is-active', e.move && 'is-moved')} />
              ))}
          </svg>
          {shown.map(({ node, x, y }) => {
            const subs = node_subagents(graph, node);
            const model = node_model_button(node);
            const slot = slotOf(node);
            const badge = subs ? subagent_badge(subs) : null;
            const click = () => {
              // The root's expansion is its fold of earlier steps.
              if (node.kind === 'root') setExpanded((s) => toggle(s, `more:${node.id}`));
              else if (node.kind === 'more' || (node.hidden > 0 && !node.stepId && !node.modelRef)) setExpanded((s) => toggle(s, node.id));
              else setDetailOf((d) => (d === node.id ? null : node.id));
            };
            return (
              <div
                key={node.id}
                className={cx('agraph__node', STATE_CLASS[node.state], `agraph__node--${node.kind}`, slot !== null && `provider-${slot}`)}
                style={{ left: x, top: y, width: NODE_WIDTH, height: NODE_HEIGHT }}
              >
                <button type="button" className="agraph__main" title={NODE_TOOLTIP} aria-label={node_label(node, now, subs)} aria-expanded={detailOf === node.id} onClick={click}>
                  <span className="agraph__role">{node.role}</span>{' '}
                  <span className="agraph__line">{node.state === 'waiting' ? node.reason : (node.title ?? node.reason)}</span>
                </button>
                {STATE_MARKS[node.state] && (
                  <span className="agraph__mark" aria-hidden="true">
                    {STATE_MARKS[node.state]}
                  </span>
                )}
                {badge && <span className={cx('agraph__badge', badge.live && 'is-live')}><GlyphText text={badge.text} /></span>}
                {model && (
                  <button type="button" className="agraph__model" title={model.tooltip} aria-expanded={routingOf === node.id} onClick={() => setRoutingOf((r) => (r === node.id ? null : node.id))}>
                    {model.text}
                  </button>
                )}
                {node.hidden > 0 && (
                  <button type="button" className="agraph__more" aria-label={`Show ${node.hidden} more`} onClick={() => setExpanded((s) => toggle(s, node.id))}>
                    {`+${node.hidden}`}
                  </button>
                )}
              </div>
            );
          })}
        </div>
      </div>
      {routingNode && <RoutingPanel node={routingNode} onClose={() => setRoutingOf(null)} />}
      {detailNode && (
        <DetailPanel
          node={detailNode}
          blocks={blocks}
          onOpenStep={onOpenStep}
          onChangeModel={node_routing_role(detailNode) ? () => changeModel(detailNode) : null}
          onClose={() => setDetailOf(null)}
        />
      )}
    </div>
  );
}

const shorten = (ref: string) => (ref.includes(':') ? ref.slice(ref.indexOf(':') + 1) : ref);

function RoutingPanel({ node, onClose }: { node: GraphNode; onClose: () => void }) {
  const r = node.routing;
  return (
    <section className="agraph__panel" aria-label={`Routing for ${node.role}`}>
      <p className="agraph__panel-head">
        <strong>{`${node.role} runs on ${node.model}`}</strong>
        <Button size="sm" variant="ghost" onClick={onClose}>
          Close
        </Button>
      </p>
      {r ? (
        <>
          <p>{`Order considered: ${r.order.map(shorten).join(' → ') || 'auto'}`}</p>
          <p>{`Why: ${r.reason}`}</p>
          {r.moves.map((m, i) => (
            <p key={i}>{`${shorten(m.from)} ${m.reason} → ${shorten(m.to)}`}</p>
          ))}
        </>
      ) : (
        <p>The model its role was set to; nothing moved it.</p>
      )}
    </section>
  );
}

function DetailPanel({
  node,
  blocks,
  onOpenStep,
  onChangeModel,
  onClose,
}: {
  node: GraphNode;
  blocks: readonly ThreadBlock[];
  onOpenStep: AgentGraphProps['onOpenStep'];
  onChangeModel: (() => void) | null;
  onClose: () => void;
}) {
  const r = node.routing;
  const lines = node.stepId ? transcript_lines(blocks, node.stepId) : [];
  return (
    <section className="agraph__panel" aria-label={`Agent ${node.role}`}>
      <p className="agraph__panel-head">
        <strong>{`${node.role} · ${node.state}${node.model ? ` on ${node.model}` : ''}`}</strong>
        <Button size="sm" variant="ghost" onClick={onClose}>
          Close
        </Button>
      </p>
      {node.title && <p>{node.title}</p>}
      {node.model &&
        (r ? (
          <>
            <p>{`Why this model: ${r.reason || 'the model its role was set to'} (order ${r.order.map(shorten).join(' → ')})`}</p>
            {r.moves.map((m, i) => (
              <p key={i}>{`${shorten(m.from)} ${m.reason} → ${shorten(m.to)}`}</p>
            ))}
          </>
        ) : (
          <p>Why this model: the model its role was set to; nothing moved it.</p>
        ))}
      {node.stepId && (
        <>
          <p className="agraph__panel-sub">{`Transcript of ${node.role}`}</p>
          <ul className="agraph__transcript">
            {lines.map((l, i) => (
              <li key={i} className={`agraph__said--${l.kind}`}>
                {l.text}
              </li>
            ))}
          </ul>
        </>
      )}
      <div className="agraph__actions">
        {node.stepId && onOpenStep && (
          <Button size="sm" onClick={() => onOpenStep(node.stepId!, node)}>
            Open in the transcript
          </Button>
        )}
        {onChangeModel && (
          <Button size="sm" onClick={onChangeModel}>
            Change model for next run
          </Button>
        )}
      </div>
    </section>
  );
}
