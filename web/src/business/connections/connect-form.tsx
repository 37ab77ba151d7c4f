import { useId, useState, type FormEvent } from 'react';
import type { BusinessService } from '../../api/records/business-services';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Button, FieldRefusal } from '../../ui';
import { PermissionTable } from '../../mail/permissions';
import { redact_typed } from '../../model/redact';
import {
  account_refusals,
  account_request,
  ADS_NOTE,
  type AccountForm as FormSpec,
  as_specs,
  connect_kind,
  type FormField,
  projects_refusal,
  secret_placeholder,
  secret_refusals,
  typed_projects,
} from './forms';
import { check_api_key } from '../../model/validators';
import { ErrorLine } from '../../ui/error-line';

export interface TestResult {
  ok: boolean;
  detail: string;
  checks?: { id: string; state: 'yes' | 'some' | 'no' | 'unchecked' | 'unknown'; detail: string }[] | undefined;
}
export type Added = { id: string; result: TestResult } | undefined;

interface ConnectFormProps {
  service: BusinessService;
  /** The provider the form opens on, when the service has several. */
  provider?: string | undefined;
  onAdded: (added: Added) => void;
  disabled?: boolean;
}

/** One service's way in: its account form, its config help, or a token / sign-in form. */
export function ConnectForm({ service, provider, onAdded, disabled }: ConnectFormProps) {
  const kind = connect_kind(service);
  if (kind === 'form') {
    return (
      <section className="biz-connect" aria-label={service.label}>
        <h4>{service.label}</h4>
        <AccountForm service={service} provider={provider} onSaved={onAdded} disabled={disabled} />
      </section>
    );
  }
  if (kind === 'config') {
    return (
      <section className="biz-connect" aria-label={service.label}>
        <h4>{service.label}</h4>
        <p className="biz-muted">{service.credentialHelp}</p>
      </section>
    );
  }
  return <TokenForm service={service} onAdded={onAdded} disabled={disabled} />;
}

function TokenForm({ service, onAdded, disabled }: ConnectFormProps) {
  const store = useVantrelStore();
  const id = useId();
  const token_auth = service.auth === 'token';
  const [token, setToken] = useState('');
  const [projects, setProjects] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const refused = { token: token_auth ? check_api_key(token, 'token') : null, projects: projects_refusal(projects) };
  const blocked = refused.token !== null || refused.projects !== null;
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (blocked) return;
    setBusy(true);
    setError(null);
    const typed = token.trim();
    try {
      const listed = typed_projects(projects);
      const reply = await store.api.addBusinessConnection({
        service: service.service,
        ...(token_auth ? { token: typed } : {}),
        ...(listed ? { projects: listed } : {}),
      });
      setToken('');
      onAdded(reply.test ? { id: reply.connection.id, result: reply.test } : undefined);
    } catch (err) {
      // a refused token stays in the field to be mended
      setError(redact_typed(error_message(err), typed));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="biz-connect" aria-label={service.label} onSubmit={submit}>
      <h4>{service.label}</h4>
      <p className="biz-muted">{service.credentialHelp}</p>
      {(service.permissions ?? []).length > 0 && <PermissionTable permissions={as_specs(service.permissions)} />}
      {token_auth && (
        <label className="biz-field" htmlFor={`${id}-token`}>
          API token
          <input
            id={`${id}-token`}
            type="password"
            autoComplete="new-password"
            spellCheck={false}
            required
            value={token}
            aria-invalid={refused.token !== null}
            aria-describedby={refused.token ? `${id}-token-refusal` : undefined}
            onChange={(e) => {
              setError(null);
              setToken(e.target.value);
            }}
          />
          <FieldRefusal id={`${id}-token-refusal`} text={refused.token} />
        </label>
      )}
      <label className="biz-field" htmlFor={`${id}-projects`}>
        Projects (optional)
        <input
          id={`${id}-projects`}
          placeholder="every project"
          value={projects}
          aria-invalid={refused.projects !== null}
          aria-describedby={refused.projects ? `${id}-projects-refusal` : undefined}
          onChange={(e) => {
            setError(null);
            setProjects(e.target.value);
          }}
        />
        <FieldRefusal id={`${id}-projects-refusal`} text={refused.projects} />
      </label>
      <ErrorLine error={error} className="biz-alert" />
      <div>
        <Button type="submit" variant="primary" disabled={disabled || busy || (token_auth && token.trim() === '') || blocked}>
          {busy ? 'Connecting…' : token_auth ? 'Connect and test' : 'Add, then sign in'}
        </Button>
      </div>
    </form>
  );
}

export interface Editing {
  id: string;
  provider: string;
  values: Record<string, string>;
  secrets: Record<string, boolean>;
}

interface AccountFormProps {
  service: BusinessService;
  provider?: string | undefined;
  editing?: Editing | undefined;
  onSaved: (added: Added) => void;
  onCancel?: () => void;
  disabled?: boolean | undefined;
}

/** An account's fields from its provider's spec; typed secrets live only here and are cleared after saving. */
export function AccountForm({ service, provider: opening, editing, onSaved, onCancel, disabled }: AccountFormProps) {
  const store = useVantrelStore();
  const uid = useId();
  const forms = service.forms;
  const [provider, setProvider] = useState(editing?.provider ?? (forms.some((f) => f.provider === opening) ? opening! : (forms[0]?.provider ?? '')));
  const form: FormSpec | undefined = forms.find((f) => f.provider === provider) ?? forms[0];
  const [values, setValues] = useState<Record<string, string>>(editing ? { ...editing.values, id: editing.id } : {});
  const [secrets, setSecrets] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!form) return null;
  const ads = service.service === 'ads';
  const stored = (key: string) => editing?.secrets[key] === true;
  const refused = { ...account_refusals(form, values), ...secret_refusals(form, secrets) };
  const blocked = Object.keys(refused).length > 0;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (blocked) return;
    setBusy(true);
    setError(null);
    const typed = Object.values(secrets).filter((s) => s.trim() !== '');
    try {
      const { id, body } = account_request(service.service, form, { values, secrets });
      const reply = await store.api.saveBusinessAccount(id, body);
      setSecrets({});
      if (!editing) setValues({});
      onSaved(reply.test ? { id: reply.connection.id, result: reply.test } : undefined);
    } catch (err) {
      // what was typed stays for the user to mend; the error never shows a secret
      let message = error_message(err);
      for (const s of typed) message = redact_typed(message, s);
      setError(message);
    } finally {
      setBusy(false);
    }
  };

  const field_of = (f: FormField) => {
    const fid = `${uid}-${f.key}`;
    const refusal = refused[f.key] ?? null;
    if (f.kind === 'secret') {
      return (
        <label key={f.key} className="biz-field" htmlFor={fid}>
          {f.label}
          <input
            id={fid}
            type="password"
            autoComplete="new-password"
            spellCheck={false}
            required={f.required && !stored(f.key)}
            placeholder={secret_placeholder(f, stored(f.key))}
            value={secrets[f.key] ?? ''}
            aria-invalid={refusal !== null}
            aria-describedby={refusal ? `${fid}-refusal` : undefined}
            onChange={(e) => {
              setError(null);
              setSecrets((s) => ({ ...s, [f.key]: e.target.value }));
            }}
          />
          <FieldRefusal id={`${fid}-refusal`} text={refusal} />
          {f.help && <span className="biz-hint">{f.help}</span>}
        </label>
      );
    }
    const set = (v: string) => {
      setError(null);
      setValues((s) => ({ ...s, [f.key]: v }));
    };
    if (f.kind === 'choice' || f.kind === 'boolean') {
      const choices = f.kind === 'boolean' ? ['false', 'true'] : (f.choices ?? []);
      return (
        <label key={f.key} className="biz-field" htmlFor={fid}>
          {f.label}
          <select id={fid} value={values[f.key] ?? ''} onChange={(e) => set(e.target.value)} title={f.help}>
            <option value="">default</option>
            {choices.map((c) => (
              <option key={c} value={c}>
                {f.kind === 'boolean' ? (c === 'true' ? 'yes' : 'no') : c}
              </option>
            ))}
          </select>
        </label>
      );
    }
    const is_id = f.key === 'id';
    return (
      <label key={f.key} className="biz-field" htmlFor={fid}>
        {f.required || is_id ? f.label : `${f.label} (optional)`}
        <input
          id={fid}
          required={f.required || is_id}
          disabled={is_id && !!editing}
          inputMode={f.kind === 'number' ? 'decimal' : undefined}
          title={is_id ? f.help : undefined}
          placeholder={is_id ? undefined : f.help}
          value={values[f.key] ?? ''}
          aria-invalid={refusal !== null}
          aria-describedby={refusal ? `${fid}-refusal` : undefined}
          onChange={(e) => set(e.target.value)}
        />
        <FieldRefusal id={`${fid}-refusal`} text={refusal} />
      </label>
    );
  };

  return (
    <form className="biz-account" onSubmit={submit} aria-label={editing ? `Edit ${editing.id}` : `${service.label} account`}>
      {forms.length > 1 && (
        <label className="biz-field" htmlFor={`${uid}-provider`}>
          Provider
          <select id={`${uid}-provider`} value={provider} disabled={!!editing} onChange={(e) => setProvider(e.target.value)}>
            {forms.map((f) => (
              <option key={f.provider} value={f.provider}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {(form.permissions ?? []).length > 0 && <PermissionTable permissions={as_specs(form.permissions)} resource={ads ? 'ad account' : 'zone'} />}
      {ads && <p className="biz-muted">{ADS_NOTE}</p>}
      {form.permissionsHelp && <p className="biz-muted">{form.permissionsHelp}</p>}
      <div className="biz-fields">{form.fields.map(field_of)}</div>
      <ErrorLine error={error} className="biz-alert" />
      <div className="biz-row">
        <Button type="submit" variant="primary" disabled={disabled || busy || blocked}>
          {busy ? 'Saving…' : editing ? 'Save and test' : 'Connect and test'}
        </Button>
        {editing && onCancel && <Button onClick={onCancel}>Cancel</Button>}
      </div>
    </form>
  );
}
