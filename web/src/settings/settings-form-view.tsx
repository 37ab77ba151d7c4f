import { useEffect, useMemo, useRef, useState } from 'react';

import { preset_options } from '../model/model-refs';
import { error_message, useStoreSelector } from '../store/hooks';
import { Badge, Button } from '../ui';
import {
  can_save,
  invalid_hint,
  invalid_text,
  model_options,
  nest_changes,
  save_label,
  settings_form,
  type FieldInput,
  type FieldRow,
  type SettingsViewLike,
} from './settings-form';
import { field_anchor, section_anchor, section_fields, SETTINGS_SECTIONS } from './settings-model';

export interface SettingsFormProps {
  title: string;
  sections: readonly string[];
  view: SettingsViewLike;
  save: (changes: Record<string, unknown>) => Promise<SettingsViewLike>;
  /** the page keeps the view a save answers */
  onSaved: (view: SettingsViewLike) => void;
}

/** The generic form of a card's sections, edited against the last settings view. */
export function SettingsForm({ title, sections, view, save, onSaved }: SettingsFormProps) {
  const [edits, setEdits] = useState<Record<string, FieldInput>>({});
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The result line takes the focus after a save, so the keyboard is not left on a disabled button.
  const [saved, setSaved] = useState(false);
  const [outcome, setOutcome] = useState(0);
  const result = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    if (outcome > 0) result.current?.focus();
  }, [outcome]);
  const presets = useStoreSelector((s) => s.presets);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const mainCloud = view_main_cloud(view, edits);
  const context = useMemo(() => ({ presets: preset_options(mainCloud, presets?.presets ?? []) }), [mainCloud, presets]);
  const fields = useMemo(() => sections.flatMap((s) => section_fields(s)), [sections]);
  const form = settings_form(fields, view, edits, context);

  const submit = async () => {
    if (!can_save(form, saving)) return;
    setSaving(true);
    setError(null);
    setSaved(false);
    try {
      const next = await save(nest_changes(form.changes));
      setEdits({});
      setSaved(true);
      onSaved(next);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setSaving(false);
      setOutcome((n) => n + 1);
    }
  };

  const hint = invalid_hint(form.invalidCount);
  return (
    <form
      className="settings-form"
      aria-label={`${title} settings`}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      {sections.map((id) => {
        const section = SETTINGS_SECTIONS.find((s) => s.id === id);
        const rows = form.rows.filter((r) => r.field.section === id);
        if (!section || rows.length === 0) return null;
        return (
          <fieldset key={id} id={section_anchor(id)} className="settings-form__section" disabled={saving}>
            <legend className="settings-form__legend">{section.title}</legend>
            {section.intro && <p className="settings-form__intro">{section.intro}</p>}
            {rows.map((row) => (
              <Field
                key={row.field.key}
                row={row}
                presets={context.presets}
                endpoints={endpoints}
                onEdit={(value) => setEdits((e) => ({ ...e, [row.field.key]: value }))}
              />
            ))}
          </fieldset>
        );
      })}
      {error ? (
        <p ref={result} role="alert" tabIndex={-1} className="settings-form__error">
          Not saved: {error}
        </p>
      ) : (
        <p ref={result} role="status" tabIndex={-1} className="settings-form__result">
          {saved && form.changeCount === 0 ? 'Saved' : ''}
        </p>
      )}
      {hint && <p className="settings-form__hint">{hint}</p>}
      <div className="settings-form__actions">
        <Button type="submit" variant="primary" disabled={!can_save(form, saving)}>
          {save_label(form.changeCount, saving)}
        </Button>
        <Button onClick={() => setEdits({})} disabled={saving || (form.changeCount === 0 && form.invalidCount === 0)}>
          Discard edits
        </Button>
      </div>
    </form>
  );
}

function view_main_cloud(view: SettingsViewLike, edits: Readonly<Record<string, FieldInput>>): 'claude' | 'codex' {
  const edited = edits['routing.main_cloud'];
  const value = typeof edited === 'string' ? edited : (view.saved as { routing?: { main_cloud?: unknown } }).routing?.main_cloud;
  return value === 'codex' ? 'codex' : 'claude';
}

function Field({
  row,
  presets,
  endpoints,
  onEdit,
}: {
  row: FieldRow;
  presets: readonly { value: string; label: string; description: string }[];
  endpoints: readonly { name: string; health: { models: readonly string[] } | null }[];
  onEdit: (value: FieldInput) => void;
}) {
  const { field, input } = row;
  const id = field_anchor(field.key);
  const helpId = `${id}-help`;
  const c = field.control;
  const text = typeof input === 'string' ? input : '';
  let control;
  switch (c.kind) {
    case 'toggle':
      control = (
        <input id={id} type="checkbox" checked={input === true} aria-describedby={helpId} onChange={(e) => onEdit(e.target.checked)} />
      );
      break;
    case 'select':
      control = (
        <select id={id} className="settings-form__input" value={text} aria-describedby={helpId} onChange={(e) => onEdit(e.target.value)}>
          {!c.options.some((o) => o.value === text) && <option value={text}>{text || '—'}</option>}
          {c.options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
      break;
    case 'model':
      control = (
        <select id={id} className="settings-form__input" value={text} aria-describedby={helpId} onChange={(e) => onEdit(e.target.value)}>
          {model_options(text.trim(), endpoints).map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      );
      break;
    case 'preset':
      control = (
        <div id={id} role="radiogroup" aria-label={field.label} aria-describedby={helpId} className="settings-form__radios" tabIndex={-1}>
          {presets.map((p) => (
            <label key={p.value} className="settings-form__radio">
              <input type="radio" name={id} value={p.value} checked={text === p.value} onChange={() => onEdit(p.value)} />
              <span>
                <strong>{p.label}</strong>
                {p.description && <span className="settings-form__muted"> {p.description}</span>}
              </span>
            </label>
          ))}
        </div>
      );
      break;
    case 'budget':
      control = (
        <span className="settings-form__affix">
          <span aria-hidden>$</span>
          <input
            id={id}
            className="settings-form__input"
            type="text"
            inputMode="decimal"
            placeholder="No limit"
            value={text}
            aria-invalid={row.invalid || undefined}
            aria-describedby={helpId}
            onChange={(e) => onEdit(e.target.value)}
          />
        </span>
      );
      break;
    case 'whole':
      control = (
        <span className="settings-form__affix">
          <input
            id={id}
            className="settings-form__input settings-form__input--number"
            type="number"
            min={c.min}
            max={c.max}
            step={1}
            value={text}
            aria-invalid={row.invalid || undefined}
            aria-describedby={helpId}
            onChange={(e) => onEdit(e.target.value)}
          />
          {c.unit && <span className="settings-form__muted">{c.unit}</span>}
        </span>
      );
      break;
  }
  const labelled = c.kind !== 'preset';
  return (
    <div className={row.invalid ? 'settings-form__field settings-form__field--invalid' : 'settings-form__field'}>
      {labelled ? (
        <label htmlFor={id} className="settings-form__label">
          {field.label}
        </label>
      ) : (
        <span className="settings-form__label">{field.label}</span>
      )}
      <span id={helpId} className="settings-form__help">
        {field.help}
      </span>
      {control}
      <span className="settings-form__status">
        <span className="settings-form__muted">Running: {row.running}</span>
        {row.pendingRestart && <Badge tone="warning">changed, applies after restart</Badge>}
        {row.edited && <Badge tone="info">edited, not saved</Badge>}
      </span>
      {row.invalid && <span className="settings-form__invalid">⚠ {invalid_text(field)}</span>}
    </div>
  );
}
