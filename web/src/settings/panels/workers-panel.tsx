import { useEffect, useId, useRef, useState } from 'react';

import { accessorySchema, skinSchema, taskRoleSchema } from '../../api/records/common';
import { avatarColorSchema, type NamedWorker, type Roster } from '../../api/records/workers';
import { check_worker_form, type WorkerForm } from '../../model/settings-texts';
import { check_plain_text } from '../../model/validators';
import { Badge, Button, ConfirmDialog, UserText } from '../../ui';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { useApi } from '../../store/hooks';

const ROLES = taskRoleSchema.options;

function form_of(w: NamedWorker | null, type: string): WorkerForm {
  const models: Record<string, { primary: string; fallbacks: string }> = {};
  for (const role of ROLES) {
    const m = w?.models[role];
    models[role] = { primary: m?.primary ?? '', fallbacks: (m?.fallback ?? []).join(', ') };
  }
  return {
    name: w?.name ?? '',
    type: w?.type ?? type,
    glyph: w?.avatar.glyph ?? '',
    colour: w?.avatar.color ?? null,
    skin: w?.avatar.skin ?? null,
    accessory: w?.avatar.accessory ?? null,
    models,
    projects: w?.projects ?? [],
    instructions: w?.instructions ?? '',
    paused: w?.paused ?? false,
  };
}

function Choice({ label, value, options, onChange, error }: {
  label: string;
  value: string;
  options: readonly (readonly [string, string])[];
  onChange: (v: string) => void;
  error?: string | undefined;
}) {
  const id = useId();
  return (
    <span className="settings-panel__field">
      <label htmlFor={id}>{label}</label>
      <select id={id} value={value} aria-invalid={error ? true : undefined} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
      {error && <span className="settings-panel__error">{error}</span>}
    </span>
  );
}

function Text({ label, value, onChange, placeholder, error, autoFocus }: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  placeholder?: string;
  error?: string | undefined;
  autoFocus?: boolean;
}) {
  const id = useId();
  return (
    <span className="settings-panel__field">
      <label htmlFor={id}>{label}</label>
      <input id={id} type="text" value={value} placeholder={placeholder} aria-invalid={error ? true : undefined} autoFocus={autoFocus} onChange={(e) => onChange(e.target.value)} />
      {error && <span className="settings-panel__error">{error}</span>}
    </span>
  );
}

function WorkerEditor({ worker, roster, repos, onDone }: { worker: NamedWorker | null; roster: Roster; repos: string[]; onDone: (saved: boolean) => void }) {
  const api = useApi();
  const [form, setForm] = useState(() => form_of(worker, roster.types[0]?.id ?? ''));
  const [errors, setErrors] = useState<Record<string, string>>({});
  const busy = useBusy();
  const set = (patch: Partial<WorkerForm>) => setForm((f) => ({ ...f, ...patch }));
  const instructionsId = useId();
  const save = () => {
    const checked = check_worker_form(form);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors({});
    void busy.run('save', async () => {
      if (worker) await api.updateNamedWorker(worker.id, checked.request);
      else await api.createNamedWorker(checked.request);
      onDone(true);
    });
  };
  const types = roster.types.map((t) => [t.id, t.repo ? `${t.name} (${t.repo})` : t.name] as const);
  // a character that hides or reorders text is refused as it is typed, not only on Save
  const hidden = Object.entries({
    name: check_plain_text(form.name, 'name'),
    instructions: check_plain_text(form.instructions, 'instructions', { lines: true }),
  }).filter((e): e is [string, string] => e[1] !== null);
  const shown: Record<string, string> = { ...errors, ...Object.fromEntries(hidden) };
  return (
    <form
      className="settings-stack"
      aria-label={worker ? `Edit ${worker.name}` : 'New worker'}
      onSubmit={(e) => {
        e.preventDefault();
        save();
      }}
    >
      <h4 className="settings-panel__heading">{worker ? <>Edit <UserText text={worker.name} /></> : 'New worker'}</h4>
      {/* Add worker left with the form's opening: the focus starts in its first field. */}
      <Text label="Name" value={form.name} placeholder="Fixer" onChange={(name) => set({ name })} error={shown.name} autoFocus />
      <Choice label="Type" value={form.type} options={types} onChange={(type) => set({ type })} error={shown.type} />
      <span className="settings-panel__row">
        <Text label="Avatar" value={form.glyph ?? ''} onChange={(glyph) => set({ glyph })} />
        <Choice
          label="Avatar colour"
          value={form.colour ?? ''}
          options={[['', 'Type’s colour'], ...avatarColorSchema.options.map((c) => [c, c] as const)]}
          onChange={(colour) => set({ colour: avatarColorSchema.safeParse(colour).data ?? null })}
        />
        <Choice
          label="Vantrel skin"
          value={form.skin ?? ''}
          options={[['', 'Skin: from its colour'], ...skinSchema.options.map((s) => [s, s] as const)]}
          onChange={(skin) => set({ skin: skinSchema.safeParse(skin).data ?? null })}
        />
        <Choice
          label="Vantrel accessory"
          value={form.accessory ?? ''}
          options={[['', 'Accessory: its own'], ...accessorySchema.options.map((a) => [a, a] as const)]}
          onChange={(accessory) => set({ accessory: accessorySchema.safeParse(accessory).data ?? null })}
        />
      </span>
      <fieldset className="settings-stack">
        <legend className="settings-panel__heading">Models (optional)</legend>
        <p className="settings-panel__muted">
          Leave a role empty to use the type’s or the configured models. Primary first; fallbacks after, separated by commas. <code>claude@work</code> pins a Claude account.
        </p>
        {ROLES.map((role) => (
          <span key={role} className="settings-panel__row">
            <Text
              label={`${role}: primary`}
              value={form.models[role]?.primary ?? ''}
              placeholder="endpoint:model or claude"
              onChange={(primary) => set({ models: { ...form.models, [role]: { primary, fallbacks: form.models[role]?.fallbacks ?? '' } } })}
              error={shown[`models.${role}`]}
            />
            <Text
              label={`${role}: fallbacks`}
              value={form.models[role]?.fallbacks ?? ''}
              onChange={(fallbacks) => set({ models: { ...form.models, [role]: { primary: form.models[role]?.primary ?? '', fallbacks } } })}
            />
          </span>
        ))}
      </fieldset>
      <fieldset>
        <legend className="settings-panel__heading">Projects (none = every project)</legend>
        {repos.map((repo) => (
          <label key={repo} className="settings-check">
            <input
              type="checkbox"
              checked={form.projects.includes(repo)}
              onChange={(e) => set({ projects: e.target.checked ? [...form.projects, repo] : form.projects.filter((p) => p !== repo) })}
            />
            <span className="settings-check__label">{repo}</span>
          </label>
        ))}
      </fieldset>
      <span className="settings-panel__field">
        <label htmlFor={instructionsId}>Instructions</label>
        <textarea
          id={instructionsId}
          rows={4}
          value={form.instructions}
          aria-invalid={shown.instructions ? true : undefined}
          onChange={(e) => set({ instructions: e.target.value })}
        />
        <span className="settings-panel__muted">Added to its system prompt, after the type’s own</span>
        {shown.instructions && <span className="settings-panel__error">{shown.instructions}</span>}
      </span>
      <label className="settings-check">
        <input type="checkbox" checked={form.paused} onChange={(e) => set({ paused: e.target.checked })} />
        <span className="settings-check__label">Start paused</span>
      </label>
      <PanelError error={busy.error} />
      <span className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy.busy !== null || hidden.length > 0}>
          {busy.busy ? 'Saving…' : worker ? 'Save' : 'Add worker'}
        </Button>
        <Button onClick={() => onDone(false)}>Cancel</Button>
      </span>
    </form>
  );
}

export function WorkersPanel() {
  const api = useApi();
  const read = usePanelRead<Roster>(() => api.listRoster());
  const repos = usePanelRead<{ repos: { name: string }[] }>(() => api.listRepos());
  const [editing, setEditing] = useState<NamedWorker | 'new' | null>(null);
  const [removing, setRemoving] = useState<NamedWorker | null>(null);
  // The button that opened the editor just closed, a fresh object each time: it takes the focus back,
  // since the editor's buttons leave the page with it (Edit stays mounted, so autoFocus cannot do it).
  const [back, setBack] = useState<{ opener: string } | null>(null);
  const stack = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (back) stack.current?.querySelector<HTMLElement>(`[data-opener="${back.opener}"]`)?.focus();
  }, [back]);
  const busy = useBusy();
  const roster = read.data;
  return (
    <div ref={stack} className="settings-stack">
      <h4 className="settings-panel__heading">Workers</h4>
      <p className="settings-panel__muted">
        Named workers take the tasks their type is for (a CI fixer, a reviewer, a docs writer…), each with its own models, projects and instructions.
      </p>
      <ReadState read={read} things="workers" />
      {roster && (
        <ul className="settings-panel__list" aria-label="Workers">
          {roster.workers.map((w) => (
            <li key={w.id} className="settings-panel__row">
              <strong>
                <UserText text={w.name} />
              </strong>
              <span className="settings-panel__muted">{roster.types.find((t) => t.id === w.type)?.name ?? w.type}</span>
              {w.paused && <Badge tone="warning">Paused</Badge>}
              <Button size="sm" aria-label={`Edit ${w.name}`} data-opener={w.id} onClick={() => setEditing(w)}>
                Edit
              </Button>
              <Button size="sm" variant="danger" aria-label={`Remove ${w.name}`} onClick={() => setRemoving(w)}>
                Remove
              </Button>
            </li>
          ))}
        </ul>
      )}
      {roster && editing === null && (
        <span className="settings-panel__row">
          <Button data-opener="new" onClick={() => setEditing('new')}>
            Add worker
          </Button>
        </span>
      )}
      {roster && editing !== null && (
        <WorkerEditor
          key={editing === 'new' ? 'new' : editing.id}
          worker={editing === 'new' ? null : editing}
          roster={roster}
          repos={repos.data?.repos.map((r) => r.name) ?? []}
          onDone={(saved) => {
            setEditing(null);
            setBack({ opener: editing === 'new' ? 'new' : editing.id });
            if (saved) void read.reload();
          }}
        />
      )}
      <PanelError error={busy.error} />
      {removing && (
        <ConfirmDialog
          title={`Remove ${removing.name}?`}
          confirmLabel="Remove"
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const id = removing.id;
            setRemoving(null);
            void busy.run('remove', async () => {
              await api.deleteNamedWorker(id);
              await read.reload();
            });
          }}
        />
      )}
    </div>
  );
}
