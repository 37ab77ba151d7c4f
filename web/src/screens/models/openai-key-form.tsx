import { useState } from 'react';

import type { Endpoint } from '../../api/records/models';
import { openai_chat_models, openai_defaults } from './model-servers';
import { error_message, useStoreSelector, useSupervisorRestart, useVantrelStore } from '../../store/hooks';
import { Button, RestartNotice, SecretField, useSecret } from '../../ui';
import { probe_with_key } from './vault-probe';
import { ErrorLine } from '../../ui/error-line';
import { check_api_key, type Refusal } from '../../model/validators';
// Also drawn in the settings and the setup guide, which do not load the models screen.
import './models.css';

export const OPENAI_URL = 'https://api.openai.com/v1';
export const OPENAI_VAULT = 'openai-api-key';
const PLACEHOLDER = 'sk-proj-…';

const host_of = (url: string) => {
  try {
    return new URL(url).hostname;
  } catch {
    return '';
  }
};
export const openai_endpoint = (endpoints: readonly Endpoint[]) => endpoints.find((e) => host_of(e.baseUrl) === 'api.openai.com') ?? null;

/** An OpenAI API key is one word starting "sk-" (project, service and admin keys alike). */
export function openai_key_refusal(text: string): Refusal {
  const t = text.trim();
  return check_api_key(t) ?? (t !== '' && !t.startsWith('sk-') ? 'An OpenAI API key starts with sk-: make one under API keys.' : null);
}

type Connected = { endpoint: Endpoint; coder: string | null; roles?: Record<string, string> | undefined; warnings: string[]; restartRequired: boolean };

/** Connects an OpenAI API key, or shows and tests the one connected. */
export function OpenAIKeyForm({ onAdded }: { onAdded?: (() => void) | undefined }) {
  const endpoints = useStoreSelector((s) => s.endpoints);
  const [connected, setConnected] = useState<Connected | null>(null);
  const present = openai_endpoint(endpoints);
  if (connected) return <ConnectedNote c={connected} />;
  if (present) return <OpenAIPresent endpoint={present} />;
  return (
    <CheckKey
      onConnected={(c) => {
        setConnected(c);
        onAdded?.();
      }}
    />
  );
}

function CheckKey({ onConnected }: { onConnected: (c: Connected) => void }) {
  const store = useVantrelStore();
  const key = useSecret();
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [models, setModels] = useState<string[] | null>(null);
  const [strong, setStrong] = useState('');
  const [cheap, setCheap] = useState('');
  const [connecting, setConnecting] = useState(false);
  const refusal = openai_key_refusal(key.value);

  const check = async () => {
    if (refusal) return;
    setChecking(true);
    setError(null);
    setModels(null);
    try {
      const reply = await probe_with_key(store, OPENAI_URL, key.value);
      if (!reply.ok || !reply.endpoint) {
        setError(key.redact(reply.error || 'OpenAI did not answer'));
        return;
      }
      const chat = openai_chat_models(reply.endpoint.models);
      const picks = openai_defaults(chat);
      if (!picks) {
        setError('That key works, but its account lists no chat model Vantrel can use.');
        return;
      }
      // Only a key that answered replaces what the vault keeps.
      await key.submit((v) => store.api.setSecret(OPENAI_VAULT, v));
      setModels(chat);
      setStrong(picks.strong);
      setCheap(picks.cheap);
    } catch (e) {
      setError(key.redact(error_message(e)));
    } finally {
      setChecking(false);
    }
  };

  const connect = async () => {
    setConnecting(true);
    setError(null);
    try {
      const reply = await store.api.addEndpoint({
        name: 'openai',
        url: OPENAI_URL,
        style: 'openai-chat',
        auth: { vault: OPENAI_VAULT },
        coder: cheap,
        roles: { planner: strong, final_reviewer: strong, local_reviewer: cheap },
      });
      await store.refreshEndpoints().catch(() => {});
      onConnected(reply);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setConnecting(false);
    }
  };

  if (models) {
    return (
      <form className="models-openai" onSubmit={(e) => (e.preventDefault(), void connect())}>
        <label className="models-field">
          <span>Plans and gives the final review</span>
          <select value={strong} onChange={(e) => setStrong(e.target.value)}>
            {models.map((m) => (
              <option key={m}>{m}</option>
            ))}
          </select>
        </label>
        <label className="models-field">
          <span>Drafts the code and reviews locally</span>
          <select value={cheap} onChange={(e) => setCheap(e.target.value)}>
            {models.map((m) => (
              <option key={m}>{m}</option>
            ))}
          </select>
        </label>
        <p className="models-muted models-small">
          A balanced model plans and reviews, where one good answer is worth the price; the cheap one drafts, which runs a lot. Roles
          that already have a model keep it.
        </p>
        <Button type="submit" variant="primary" disabled={connecting}>
          {connecting ? 'Connecting…' : 'Connect OpenAI'}
        </Button>
        <ErrorLine error={error} className="models-error" />
      </form>
    );
  }
  return (
    <form className="models-openai" onSubmit={(e) => (e.preventDefault(), void check())}>
      <SecretField label="OpenAI API key" placeholder={PLACEHOLDER} value={key.value} onChange={key.set} refusal={refusal} />
      <p className="models-muted models-small">
        Make a key on OpenAI’s developer platform (platform.openai.com, API keys). It goes into Vantrel’s encrypted vault; the sandboxes
        never see it, the Gateway adds it to each request. OpenAI bills it per use. A ChatGPT plan is not an API key: sign in to Codex
        for that.
      </p>
      <div className="models-row">
        <Button type="submit" disabled={checking || key.value.trim() === '' || refusal !== null}>
          {checking ? 'Checking…' : 'Check key'}
        </Button>
        {checking && <span className="models-muted">Asking OpenAI for the models this key can use</span>}
      </div>
      <ErrorLine error={error} className="models-error" />
    </form>
  );
}

/** Whether a new model is in use, with a way to restart when it waits for one. */
export function RestartLine({ restartRequired }: { restartRequired: boolean }) {
  const restart = useSupervisorRestart();
  return restartRequired ? <RestartNotice text="Restart the Supervisor to start using it." restart={restart} /> : <p>In use now; no restart needed.</p>;
}

function ConnectedNote({ c }: { c: Connected }) {
  return (
    <div className="models-added" role="status">
      <strong>Connected</strong>
      <p>
        {c.endpoint.name} at {c.endpoint.baseUrl}.
      </p>
      {c.coder && <p>Coder: {c.coder}</p>}
      {c.roles && Object.keys(c.roles).length > 0 && (
        <p>
          {Object.entries(c.roles)
            .map(([role, ref]) => `${role.replace(/_/g, ' ')}: ${ref}`)
            .join(' · ')}
        </p>
      )}
      {c.warnings.map((w) => (
        <p key={w} className="models-warning">{w}</p>
      ))}
      <RestartLine restartRequired={c.restartRequired} />
      <p className="models-muted models-small">
        OpenAI bills this key per use, at the list prices Vantrel knows; steps show their cost and count against your dollar budgets
        (Settings › Approvals, budgets & limits).
      </p>
    </div>
  );
}

function OpenAIPresent({ endpoint }: { endpoint: Endpoint }) {
  const store = useVantrelStore();
  const key = useSecret();
  const [replacing, setReplacing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [testing, setTesting] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const healthy = endpoint.health?.ok === true;
  const n = endpoint.health?.models.length ?? 0;

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await key.submit((v) => store.api.setSecret(OPENAI_VAULT, v));
      setReplacing(false);
      setNote('Saved.');
    } catch (e) {
      setError(error_message(e));
    } finally {
      setSaving(false);
    }
  };
  const test = async () => {
    setTesting(true);
    setNote(null);
    try {
      const e = await store.api.checkEndpoint(endpoint.name);
      setNote(e.health?.ok ? `OpenAI answers in ${Math.round(e.health.latencyMs)} ms.` : `OpenAI did not accept the request: ${e.health?.error || 'no answer'}`);
    } catch (e) {
      setNote(`OpenAI did not accept the request: ${error_message(e) || 'no answer'}`);
    } finally {
      setTesting(false);
    }
  };

  return (
    <div className="models-openai">
      <p>
        <strong>{healthy ? 'Connected' : 'Not answering'}</strong>{' '}
        {`OpenAI API key as ${endpoint.name}${healthy ? `, ${n} ${n === 1 ? 'model' : 'models'}` : ''}. The key is in the encrypted vault and never shown.`}
      </p>
      {endpoint.health?.error && <p className="models-error">{endpoint.health.error}</p>}
      <div className="models-row">
        {endpoint.name === 'openai' && !replacing && <Button size="sm" onClick={() => setReplacing(true)}>Replace key</Button>}
        <Button size="sm" disabled={testing} onClick={() => void test()}>
          {testing ? 'Testing…' : 'Test'}
        </Button>
      </div>
      {replacing && (
        <form className="models-row" onSubmit={(e) => (e.preventDefault(), void save())}>
          <SecretField label="New OpenAI API key" placeholder={PLACEHOLDER} value={key.value} onChange={key.set} />
          <Button type="submit" size="sm" disabled={saving || key.value.trim() === ''}>
            {saving ? 'Saving…' : 'Save key'}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => (key.clear(), setReplacing(false))}>
            Cancel
          </Button>
        </form>
      )}
      {note && <p role="status">{note}</p>}
      <ErrorLine error={error} className="models-error" />
    </div>
  );
}
