import { useState } from 'react';

import type { RoleTable } from '../../api/records/routing-models';
import type { SessionRouting } from '../../api/records/routing';
import { model_label } from '../../model/model-refs';
import { picker_options } from '../../model/role-options';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export interface ModelChoice {
  model: string | null;
  routing: SessionRouting | null;
}

type Value = 'default' | 'auto' | 'order' | 'edit' | string;

export interface ModelChooserProps {
  sessionId?: string | null;
  value?: ModelChoice | null;
  onChange?: (choice: ModelChoice) => void;
  disabled?: boolean;
}

const AUTO: SessionRouting = { kind: 'auto', objective: { goal: 'standard' } };

export function choice_note(choice: ModelChoice | null): string | null {
  if (!choice) return null;
  if (choice.model) return `This chat codes with ${choice.model}`;
  if (choice.routing?.kind === 'auto') return 'This chat delegates automatically (auto picks the coder)';
  if (choice.routing?.kind === 'order') return `This chat tries ${choice.routing.order.join(' → ')}`;
  return 'This chat uses the coder role’s routing';
}

const value_of = (choice: ModelChoice | null): Value =>
  choice?.model ? choice.model : choice?.routing?.kind === 'auto' ? 'auto' : choice?.routing?.kind === 'order' ? 'order' : 'default';

export function ModelChooser({ sessionId = null, value = null, onChange, disabled = false }: ModelChooserProps) {
  const store = useVantrelStore();
  const [round, setRound] = useState(0);
  const table = useKeyedQuery<RoleTable | null>(`role-table:${round}`, async (s) => (s.offers('getRoleTable') ? s.api.getRoleTable() : null));
  const session = useKeyedQuery(sessionId ? `session-model:${sessionId}` : null, async (s) => (await s.api.getSession(sessionId!)).session);
  const [shown, setShown] = useState<ModelChoice | null>(null);
  const [order, setOrder] = useState<string[] | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const coder = table.data?.roles.find((r) => r.role === 'coder');
  const fromSession: ModelChoice | null = session.data ? { model: session.data.model, routing: session.data.routing } : null;
  const current = sessionId ? (shown ?? fromSession) : (value ?? shown);
  const entries = picker_options('coder', table.data?.options ?? [], [], table.data?.auto.coderHarness ?? 'auto');

  const apply = async (choice: ModelChoice) => {
    setError(null);
    if (!sessionId) {
      setShown(choice);
      onChange?.(choice);
      setNote(choice_note(choice));
      return;
    }
    setBusy(true);
    try {
      let reply;
      if (choice.model) reply = await store.api.setSessionModel(sessionId, choice.model);
      else if (choice.routing) reply = await store.api.setSessionRouting(sessionId, choice.routing);
      else {
        await store.api.setSessionModel(sessionId, null);
        reply = await store.api.setSessionRouting(sessionId, null);
      }
      const held: ModelChoice = { model: reply.model ?? null, routing: reply.routing ?? null };
      setShown(held);
      onChange?.(held);
      setNote(choice_note(held));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const pick = (v: Value) => {
    setNote(null);
    if (v === 'edit') {
      window.location.hash = sessionId ? `#/routing?session=${encodeURIComponent(sessionId)}` : '#/routing';
      return;
    }
    if (v === 'order') {
      const seeded = current?.routing?.kind === 'order' ? current.routing.order : [coder?.primary, ...(coder?.fallback ?? [])].filter((r): r is string => !!r);
      setOrder(seeded);
      return;
    }
    setOrder(null);
    if (v === 'default') void apply({ model: null, routing: null });
    else if (v === 'auto') void apply({ model: null, routing: AUTO });
    else void apply({ model: v, routing: null });
  };

  const makeDefault = async () => {
    if (!current) return;
    setBusy(true);
    setError(null);
    try {
      if (current.model) {
        await store.api.setRoleModel('coder', { primary: current.model, fallback: coder?.fallback.filter((f) => f !== current.model) ?? [] });
        setNote(`${current.model} is the coder for new tasks`);
      } else if (current.routing?.kind === 'auto') {
        await store.api.setAutoModels({ enabled: true });
        setNote('Choose models for me is on for new tasks');
      } else if (current.routing?.kind === 'order' && current.routing.order.length > 0) {
        const [primary, ...fallback] = current.routing.order;
        await store.api.setRoleModel('coder', { primary: primary!, fallback });
        setNote(`New tasks' coder tries ${current.routing.order.join(' → ')}`);
      } else setNote('Already the coder role\'s routing');
      setRound((r) => r + 1);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const primary = coder?.primary;
  const v = order ? 'order' : value_of(current);
  const off = disabled || busy;
  const addable = entries.filter((e) => !order?.includes(e.ref));
  return (
    <div className="model-chooser">
      <select className="model-chooser__select" aria-label="Model and routing" value={v} disabled={off} onChange={(e) => pick(e.target.value)}>
        <optgroup label="Vantrel picks">
          <option value="default">{primary ? `Model: automatic (${model_label(primary)})` : 'Model: automatic (none set up yet)'}</option>
          <option value="auto">Model: best fit for each step</option>
          <option value="order">Model: try in my order…</option>
          <option value="edit">Edit routing…</option>
        </optgroup>
        <optgroup label="One model for this chat">
          {entries.map((e) => (
            <option key={e.ref} value={e.ref}>
              {e.text}
            </option>
          ))}
          {current?.model && !entries.some((e) => e.ref === current.model) && (
            <option value={current.model}>{`${current.model} (not listed by its endpoint)`}</option>
          )}
        </optgroup>
      </select>
      {order && (
        <div className="model-chooser__order" role="group" aria-label="Order to try">
          <ol>
            {order.map((ref, i) => (
              <li key={ref}>
                <span>{ref}</span>
                <Button size="sm" variant="ghost" aria-label={`Move ${ref} up`} disabled={i === 0 || off}
                  onClick={() => setOrder((o) => o && [...o.slice(0, i - 1), o[i]!, o[i - 1]!, ...o.slice(i + 1)])}>
                  ↑
                </Button>
                <Button size="sm" variant="ghost" aria-label={`Remove ${ref}`} disabled={order.length === 1 || off}
                  onClick={() => setOrder((o) => o && o.filter((x) => x !== ref))}>
                  ✕
                </Button>
              </li>
            ))}
          </ol>
          <select aria-label="Add a model to the order" value="" disabled={off || addable.length === 0}
            onChange={(e) => e.target.value && setOrder((o) => [...(o ?? []), e.target.value])}>
            <option value="">Add…</option>
            {addable.map((e) => (
              <option key={e.ref} value={e.ref}>
                {e.text}
              </option>
            ))}
          </select>
          <Button size="sm" variant="primary" disabled={order.length === 0 || off}
            onClick={() => {
              const routing: SessionRouting = { kind: 'order', order };
              setOrder(null);
              void apply({ model: null, routing });
            }}>
            Use this order
          </Button>
        </div>
      )}
      {!order && v !== 'default' && (
        <Button size="sm" variant="ghost" disabled={off} onClick={() => void makeDefault()}>
          Make default
        </Button>
      )}
      {note && <p className="composer__note" role="status">{note}</p>}
      <ErrorLine error={error ?? table.error} className="composer__error" />
    </div>
  );
}
