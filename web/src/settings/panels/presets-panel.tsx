import { useEffect, useId, useRef, useState } from 'react';

import type { Preset, PresetConfig, PresetList } from '../../api/records/workers';
import { chatgpt_preset_warning, claude_preset_warning, cloud_summary, type Notice } from '../../model/accounts';
import { check_preset_form, copy_preset, PRESETS, preset_pipeline, preset_summary } from '../../model/model-refs';
import { useApi, useOffers, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Spinner } from '../../ui';
import { PanelError, useBusy } from './panel-frame';

import './presets-demo.css';
import { ErrorLine } from '../../ui/error-line';

const BASES = ['frugal', 'balanced', 'advisor', 'max_quality', 'offline', 'claude_only'] as const;
const base_label = (base: string) => PRESETS.find((p) => p.value === base)?.label ?? base;

const FRONTIER = [
  ['never', 'Never: local models only'],
  ['hard', 'For hard subtasks only'],
  ['any', 'Whenever it is the cheapest model good enough'],
  ['only', 'Always: never a local model'],
] as const;

const NUMBERS = [
  ['max_parallel', 'At once (local models share one GPU)'],
  ['max_depth', 'How deep they may nest'],
  ['max_per_task', 'At most per task'],
  ['best_of', 'Attempts at a hard first round (best of N; 1 = off)'],
] as const;
type NumberField = (typeof NUMBERS)[number][0];

/** The form as typed: numbers stay text until they are checked. */
export interface PresetDraft {
  name: string;
  label: string;
  description: string;
  base: (typeof BASES)[number];
  tiers: 'off' | 'cheapest';
  enabled: boolean;
  split: boolean;
  frontier: 'never' | 'hard' | 'any' | 'only';
  numbers: Record<NumberField, string>;
}

function draft_of(p: Preset | null): PresetDraft {
  const s = p?.subagents;
  return {
    name: p?.name ?? '',
    label: p?.label ?? '',
    description: p?.description ?? '',
    base: p && (BASES as readonly string[]).includes(p.base) ? (p.base as PresetDraft['base']) : 'balanced',
    tiers: p?.tiers ?? 'off',
    enabled: s?.enabled ?? false,
    split: s?.split ?? false,
    frontier: s?.frontier ?? 'never',
    numbers: {
      max_parallel: String(s?.max_parallel ?? 2),
      max_depth: String(s?.max_depth ?? 2),
      max_per_task: String(s?.max_per_task ?? 8),
      best_of: String(s?.best_of ?? 1),
    },
  };
}

const as_number = (text: string) => (text.trim() === '' ? Number.NaN : Number(text));

/** The preset to save, or the errors by field. */
export function check_preset_draft(d: PresetDraft, taken: readonly string[]): { preset: PresetConfig } | { errors: Record<string, string> } {
  const name = d.name.trim();
  const subagents = Object.fromEntries(NUMBERS.map(([field]) => [field, as_number(d.numbers[field])])) as Record<NumberField, number>;
  const errors = check_preset_form({ name, subagents });
  if (!errors.name && taken.includes(name)) errors.name = `There is already a preset called “${name}”`;
  if (d.label.trim().length > 40) errors.label = 'At most 40 characters';
  if (d.description.length > 400) errors.description = 'At most 400 characters';
  if (Object.keys(errors).length > 0) return { errors };
  return {
    preset: {
      name,
      ...(d.label.trim() ? { label: d.label.trim() } : {}),
      description: d.description.trim(),
      base: d.base,
      tiers: d.tiers,
      subagents: { enabled: d.enabled, split: d.split, frontier: d.frontier, ...subagents },
    },
  };
}

/** How the preset being edited fits the clouds connected now. */
function preset_notices(d: PresetDraft, cloud: PresetList['cloud']): Notice[] {
  if (!cloud) return [];
  const name = d.name.trim() || 'new';
  const customs = [{ name, label: d.label.trim() || name, base: d.base }];
  const codex = cloud.connected.includes('codex');
  const notices = [
    claude_preset_warning({ claudeMode: cloud.connected.includes('claude') ? 'on' : 'off', preset: name, codexConnected: codex, customs }),
    chatgpt_preset_warning({ codexMode: codex ? 'subscription' : 'off', preset: name, customs }),
  ];
  return notices.filter((n): n is Notice => n !== null);
}

/** The clouds connected: as the preset list says, else from the Claude and Codex modes the Supervisor runs. */
function useCloud(listed: PresetList['cloud']): PresetList['cloud'] {
  const api = useApi();
  const has = useOffers();
  const [read, setRead] = useState<PresetList['cloud']>(undefined);
  useEffect(() => {
    if (listed || !has('getClaude')) return;
    let live = true;
    const mode = (name: 'getClaude' | 'getCodex') =>
      has(name) ? api[name]().then((c) => c.current.mode, () => null) : Promise.resolve(null);
    void Promise.all([mode('getClaude'), mode('getCodex')]).then(([claudeMode, codexMode]) => {
      if (live) setRead(cloud_summary({ claudeMode, codexMode }));
    });
    return () => {
      live = false;
    };
  }, [listed, api, has]);
  return listed ?? read;
}

function Field({ label, error, children }: { label: string; error?: string | undefined; children: (id: string) => React.ReactNode }) {
  const id = useId();
  return (
    <span className="settings-panel__field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
      {error && <span className="settings-panel__error">{error}</span>}
    </span>
  );
}

/** A new preset, a copy, or one of the user's own being edited (its name then stays). */
export function PresetForm({ preset, copy = false, onDone }: { preset: Preset | null; copy?: boolean; onDone: (saved: boolean) => void }) {
  const store = useVantrelStore();
  const list = useStoreSelector((s) => s.presets);
  const editing = preset !== null && !copy;
  const [d, setD] = useState<PresetDraft>(() => draft_of(preset && copy ? ({ ...preset, ...copy_preset(preset) } as Preset) : preset));
  const [errors, setErrors] = useState<Record<string, string>>({});
  const busy = useBusy();
  const set = (patch: Partial<PresetDraft>) => setD((x) => ({ ...x, ...patch }));
  const title = editing ? `Edit ${preset.label || preset.name}` : 'New preset';
  const taken = editing ? [] : (list?.presets ?? []).map((p) => p.name);
  const notices = preset_notices(d, useCloud(list?.cloud));
  const save = () => {
    const checked = check_preset_draft(d, taken);
    if ('errors' in checked) {
      setErrors(checked.errors);
      return;
    }
    setErrors({});
    void busy.run('save', async () => {
      await store.savePreset(checked.preset);
      onDone(true);
    });
  };
  return (
    <form
      className="settings-stack"
      aria-label={title}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <h5 className="settings-panel__heading">{title}</h5>
      <Field label="Name" error={errors.name}>
        {(id) => (
          <input id={id} type="text" value={d.name} placeholder="nightly" disabled={editing} autoFocus={!editing} aria-invalid={errors.name ? true : undefined} onChange={(e) => set({ name: e.target.value })} />
        )}
      </Field>
      <Field label="Label" error={errors.label}>
        {(id) => <input id={id} type="text" value={d.label} placeholder="Nightly" autoFocus={editing} onChange={(e) => set({ label: e.target.value })} />}
      </Field>
      <Field label="Description" error={errors.description}>
        {(id) => <textarea id={id} rows={2} value={d.description} onChange={(e) => set({ description: e.target.value })} />}
      </Field>
      <Field label="Builds on">
        {(id) => (
          <select id={id} value={d.base} onChange={(e) => set({ base: e.target.value as PresetDraft['base'] })}>
            {BASES.map((b) => (
              <option key={b} value={b}>
                {base_label(b)}
              </option>
            ))}
          </select>
        )}
      </Field>
      <fieldset className="settings-stack">
        <legend className="settings-panel__heading">Model choice</legend>
        {(
          [
            ['off', 'As configured for each role'],
            ['cheapest', 'By tier: the cheapest model good enough first, stronger ones when it fails'],
          ] as const
        ).map(([value, text]) => (
          <label key={value} className="settings-check">
            <input type="radio" name={`${title}-tiers`} checked={d.tiers === value} onChange={() => set({ tiers: value })} />
            <span className="settings-check__label">{text}</span>
          </label>
        ))}
      </fieldset>
      <fieldset className="settings-stack">
        <legend className="settings-panel__heading">Subagents</legend>
        <label className="settings-check">
          <input type="checkbox" checked={d.enabled} onChange={(e) => set({ enabled: e.target.checked })} />
          <span className="settings-check__label">Coders may hand subtasks to subagents</span>
        </label>
        <label className="settings-check">
          <input type="checkbox" checked={d.split} onChange={(e) => set({ split: e.target.checked })} />
          <span className="settings-check__label">The planner may split a task into parts that run in parallel</span>
        </label>
        <Field label="Subtasks may run on Claude or Codex">
          {(id) => (
            <select id={id} value={d.frontier} onChange={(e) => set({ frontier: e.target.value as PresetDraft['frontier'] })}>
              {FRONTIER.map(([value, text]) => (
                <option key={value} value={value}>
                  {text}
                </option>
              ))}
            </select>
          )}
        </Field>
        <span className="settings-presets__numbers">
          {NUMBERS.map(([field, label]) => (
            <Field key={field} label={label} error={errors[field]}>
              {(id) => (
                <input
                  id={id}
                  type="text"
                  inputMode="numeric"
                  size={4}
                  value={d.numbers[field]}
                  aria-invalid={errors[field] ? true : undefined}
                  onChange={(e) => set({ numbers: { ...d.numbers, [field]: e.target.value } })}
                />
              )}
            </Field>
          ))}
        </span>
      </fieldset>
      {notices.map((n) => (
        <p key={n.text} role={n.tone === 'warning' ? 'alert' : undefined} className={n.tone === 'warning' ? 'settings-panel__error' : 'settings-panel__muted'}>
          {n.text}
        </p>
      ))}
      <PanelError error={busy.error} />
      <span className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy.busy !== null}>
          {busy.busy ? 'Saving…' : 'Save preset'}
        </Button>
        <Button onClick={() => onDone(false)}>Cancel</Button>
      </span>
    </form>
  );
}

type Editing = { preset: Preset | null; copy: boolean } | null;

/** Every preset with the one in use; the user's own can be edited, copied, and removed when not in use. */
export function PresetsPanel() {
  const store = useVantrelStore();
  const presets = useStoreSelector((s) => s.presets);
  const [read, setRead] = useState<'reading' | 'none' | 'done' | string>('reading');
  const [editing, setEditing] = useState<Editing>(null);
  // The button that opened the editor just closed, a fresh object each time: it takes the focus back,
  // since the editor's buttons leave the page with it (Edit and Copy stay mounted, so autoFocus cannot do it).
  const [back, setBack] = useState<{ opener: string } | null>(null);
  const stack = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (back) stack.current?.querySelector<HTMLElement>(`[data-opener="${CSS.escape(back.opener)}"]`)?.focus();
  }, [back]);
  const busy = useBusy();
  useEffect(() => {
    let live = true;
    store.loadPresets().then(
      (list) => live && setRead(list === null ? 'none' : 'done'),
      (e: unknown) => live && setRead(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [store]);
  // a Supervisor without presets has nothing to show here
  if (read === 'none') return null;
  if (read === 'reading' && !presets) {
    return (
      <p className="settings-panel__muted">
        <Spinner label="Reading the presets…" /> Reading the presets…
      </p>
    );
  }
  if (read !== 'done' && read !== 'reading' && !presets) {
    return (
      <ErrorLine error={`Could not read the presets: ${read}`} className="settings-panel__error" />
    );
  }
  if (!presets) return null;
  const own = presets.presets.filter((p) => !p.builtin);
  const edit = (preset: Preset | null, copy = false) => {
    busy.setError(null);
    setEditing({ preset, copy });
  };
  return (
    <div ref={stack} className="settings-stack">
      <h4 className="settings-panel__heading">Presets</h4>
      <ul className="settings-panel__list" aria-label="Custom presets">
        {presets.presets.map((p) => {
          const inUse = p.name === presets.active;
          const summary = p.builtin ? [] : preset_summary(p);
          return (
            <li key={p.name} className="settings-panel__item" aria-label={p.label || p.name}>
              <span className="settings-panel__row">
                <strong>{p.label || p.name}</strong>
                {inUse && <Badge tone="success">In use</Badge>}
                {!p.builtin && <span className="settings-panel__muted">Yours, on {base_label(p.base)}</span>}
              </span>
              {p.description && <span className="settings-panel__muted">{p.description}</span>}
              <span className="settings-panel__muted">
                {preset_pipeline(p.name, own).tagline}
                {summary.length > 0 ? ` · ${summary.join(', ')}` : ''}
              </span>
              <span className="settings-panel__row">
                {!inUse && (
                  <Button
                    size="sm"
                    disabled={busy.busy !== null}
                    aria-label={`Use ${p.label || p.name}`}
                    onClick={() =>
                      void busy.run(`use-${p.name}`, async () => {
                        await store.setPreset(p.name);
                        await store.loadPresets();
                      })
                    }
                  >
                    Use
                  </Button>
                )}
                {!p.builtin && (
                  <>
                    <Button size="sm" aria-label={`Edit ${p.label || p.name}`} data-opener={`edit:${p.name}`} onClick={() => edit(p)}>
                      Edit
                    </Button>
                    <Button size="sm" aria-label={`Copy ${p.label || p.name}`} data-opener={`copy:${p.name}`} onClick={() => edit(p, true)}>
                      Copy
                    </Button>
                  </>
                )}
                {!p.builtin && !inUse && (
                  <Button
                    size="sm"
                    variant="danger"
                    aria-label={`Remove ${p.label || p.name}`}
                    disabled={busy.busy !== null}
                    onClick={() => void busy.run(`remove-${p.name}`, () => store.deletePreset(p.name))}
                  >
                    Remove
                  </Button>
                )}
              </span>
            </li>
          );
        })}
      </ul>
      <PanelError error={busy.error} />
      {editing ? (
        <PresetForm
          key={`${editing.preset?.name ?? 'new'}-${editing.copy}`}
          preset={editing.preset}
          copy={editing.copy}
          onDone={() => {
            setEditing(null);
            setBack({ opener: editing.preset ? `${editing.copy ? 'copy' : 'edit'}:${editing.preset.name}` : 'new' });
          }}
        />
      ) : (
        <span className="settings-panel__row">
          <Button data-opener="new" onClick={() => edit(null)}>
            New preset
          </Button>
        </span>
      )}
    </div>
  );
}
