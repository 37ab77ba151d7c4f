import { useEffect, useRef, useState } from 'react';

import type { Endpoint } from '../../api/records/models';
import { endpoint_vault_name, propose_coding_model, propose_endpoint_name, same_server } from './model-servers';
import { check_http_url, check_length, check_pattern, check_required, first_refusal } from '../../model/validators';
import { useKeyedQuery } from '../../store/keyed-query';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Button, FieldRefusal, SecretField, useSecret } from '../../ui';
import { HardwareAdvice } from './hardware-advice';
import { SERVER_KINDS } from './model-texts';
import { OpenAIKeyForm, RestartLine } from './openai-key-form';
import { probe_with_key } from './vault-probe';
import { ErrorLine } from '../../ui/error-line';
// Also drawn in the settings and the setup guide, which do not load the models screen.
import './models.css';

export interface FoundServer {
  url: string;
  style: 'openai-chat' | 'openai-responses' | 'anthropic-messages' | 'ollama';
  kind: string;
  models: string[];
  loadedModels?: string[] | undefined;
  messagesApi?: boolean | undefined;
}


export interface AddModelFormProps {
  onAdded?: () => void;
  /** Opened by a button that left the page with the opening: the focus starts at the first choice. */
  autoFocus?: boolean;
  /** Show the compact hardware advice above the servers; on by default. */
  advice?: boolean;
}

const kind_label = (kind: string) => SERVER_KINDS[kind] ?? kind;
const count_models = (n: number) => `${n} ${n === 1 ? 'model' : 'models'}`;

/** Why an endpoint name cannot be used, or null. */
export function endpoint_name_refusal(name: string): string | null {
  return first_refusal(
    check_required(name, 'name'),
    check_length(name, 64, 'name'),
    check_pattern(name, /^[A-Za-z0-9._-]*$/, 'Use only letters, digits, ".", "_" and "-": no spaces.'),
  );
}

/** A key kept for a name must not land where another endpoint's key lives. */
export function key_refusal(name: string, endpoints: readonly Pick<Endpoint, 'name'>[]): string | null {
  const vault = endpoint_vault_name(name);
  return endpoints.some((e) => endpoint_vault_name(e.name) === vault) ? `Another endpoint keeps its key under ${vault}; pick another name.` : null;
}

/** Adds a model server (found on this machine or pasted) or connects an OpenAI key. */
export function AddModelForm({ onAdded, advice = true, autoFocus = false }: AddModelFormProps) {
  const [provider, setProvider] = useState<'server' | 'openai'>('server');
  return (
    <div className="models-add">
      <fieldset className="models-choices">
        <legend>Provider</legend>
        <label className="models-choice">
          <input type="radio" name="models-provider" checked={provider === 'server'} autoFocus={autoFocus} onChange={() => setProvider('server')} />
          <span>
            <strong>A model server</strong>
            <span className="models-muted">Running on this machine or at a URL you paste.</span>
          </span>
        </label>
        <label className="models-choice">
          <input type="radio" name="models-provider" checked={provider === 'openai'} onChange={() => setProvider('openai')} />
          <span>
            <strong>ChatGPT / OpenAI (API key)</strong>
            <span className="models-muted">
              OpenAI’s hosted models with an API key: a capable one to plan and review, a cheap one to draft.
            </span>
          </span>
        </label>
      </fieldset>
      {provider === 'openai' ? <OpenAIKeyForm onAdded={onAdded} /> : <ServerForm advice={advice} onAdded={onAdded} />}
    </div>
  );
}

function ServerForm({ advice, onAdded }: { advice: boolean; onAdded?: (() => void) | undefined }) {
  const store = useVantrelStore();
  const endpoints = useStoreSelector((s) => s.endpoints);
  const [round, setRound] = useState(0);
  const detected = useKeyedQuery(`detect:${round}`, async (s) => s.api.detectEndpoints());
  const [chosen, setChosen] = useState<FoundServer | null>(null);
  const [url, setUrl] = useState('');
  const key = useSecret();
  const [looking, setLooking] = useState(false);
  const [lookError, setLookError] = useState<string | null>(null);

  const added_as = (u: string) => endpoints.find((e) => same_server(e.baseUrl, u))?.name ?? null;
  const choose = (s: FoundServer) => {
    setChosen(s);
    setLookError(null);
  };

  const look_up = async () => {
    if (check_http_url(url) !== null) return;
    setLooking(true);
    setLookError(null);
    try {
      const reply = await probe_with_key(store, url.trim(), key.value);
      if (!reply.ok || !reply.endpoint) setLookError(reply.error ? key.redact(reply.error) : 'Nothing answered at that URL');
      else choose(reply.endpoint);
    } catch (e) {
      setLookError(key.redact(error_message(e)));
    } finally {
      setLooking(false);
    }
  };

  const servers = detected.data?.endpoints ?? [];
  const urlRefusal = check_http_url(url, { required: false });
  return (
    <div className="models-server">
      {advice && <HardwareAdvice compact />}
      <fieldset className="models-choices">
        <legend>On this machine</legend>
        {detected.loading && !detected.data && <p className="models-muted">Looking for model servers</p>}
        {detected.error && <ErrorLine error={`Could not look for servers: ${detected.error}`} className="models-error" />}
        {detected.data && servers.length === 0 && (
          <p className="models-muted">
            No model server answered on the usual ports (Ollama, LM Studio, llama.cpp, vLLM, SGLang, LocalAI, Jan). Start one, or paste
            its URL below.{' '}
            <Button size="sm" variant="ghost" onClick={() => setRound((r) => r + 1)}>Look again</Button>
          </p>
        )}
        {servers.map((s) => {
          const as = added_as(s.url);
          return (
            <label key={s.url} className={`models-choice${as ? ' is-disabled' : ''}`}>
              <input type="radio" name="models-server" disabled={as !== null} checked={chosen?.url === s.url} onChange={() => choose(s)} />
              <span>
                <strong>{kind_label(s.kind)}</strong> <code>{s.url}</code>{' '}
                <span className="models-muted">{as ? `Already added as ${as}` : count_models(s.models.length)}</span>
              </span>
            </label>
          );
        })}
      </fieldset>
      <fieldset className="models-choices">
        <legend>Or paste a server URL</legend>
        <div className="models-row">
          <label className="models-field">
            <span>Server URL</span>
            <input
              type="url"
              value={url}
              placeholder="http://192.168.1.20:8000/v1"
              aria-invalid={urlRefusal !== null}
              aria-describedby={urlRefusal ? 'models-url-refusal' : undefined}
              onChange={(e) => setUrl(e.target.value)}
            />
            <FieldRefusal id="models-url-refusal" text={urlRefusal} />
          </label>
          <Button disabled={looking || url.trim() === '' || urlRefusal !== null} onClick={() => void look_up()}>
            {looking ? 'Looking…' : 'Look up'}
          </Button>
        </div>
        <SecretField label="API key, if it needs one (stored in the encrypted vault)" value={key.value} onChange={key.set} />
        <ErrorLine error={lookError} className="models-error" />
      </fieldset>
      {chosen && (
        <EndpointForm
          key={chosen.url}
          server={chosen}
          endpoints={endpoints}
          secret={key}
          onAdded={() => {
            setLookError(null);
            setRound((r) => r + 1);
            onAdded?.();
          }}
        />
      )}
    </div>
  );
}

type Added = {
  endpoint: Endpoint;
  appended: string;
  coder: string | null;
  qualifications: { ref: string }[];
  warnings: string[];
  claudeCode?: string | null | undefined;
  restartRequired: boolean;
};

function EndpointForm({ server, endpoints, secret, onAdded }: {
  server: FoundServer;
  endpoints: readonly Endpoint[];
  secret: ReturnType<typeof useSecret>;
  onAdded: () => void;
}) {
  const store = useVantrelStore();
  const names = endpoints.map((e) => e.name);
  const [name, setName] = useState(() => propose_endpoint_name(server.kind, names));
  const [model, setModel] = useState(() => propose_coding_model(server.models, server.loadedModels ?? []) ?? '');
  const [coder, setCoder] = useState(true);
  const [selfTest, setSelfTest] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [added, setAdded] = useState<Added | null>(null);
  const nameRefusal = endpoint_name_refusal(name);
  const nameOk = nameRefusal === null;

  const add = async () => {
    setError(null);
    const typed = secret.value !== '';
    if (typed) {
      const refusal = key_refusal(name, endpoints);
      if (refusal) return setError(refusal);
    }
    setBusy(true);
    try {
      const vault = endpoint_vault_name(name);
      if (typed) await secret.submit((v) => store.api.setSecret(vault, v));
      const reply = (await store.api.addEndpoint({
        name,
        url: server.url,
        style: server.style,
        ...(typed ? { auth: { vault } } : {}),
        models: selfTest && model ? [model] : [],
        ...(coder && model ? { coder: model } : {}),
      })) as Added;
      setAdded(reply);
      await store.refreshEndpoints().catch(() => {});
      onAdded();
    } catch (e) {
      setError(secret.redact(error_message(e)));
    } finally {
      setBusy(false);
    }
  };

  if (added) return <AddedNote added={added} />;
  return (
    <form className="models-endpoint-form" onSubmit={(e) => (e.preventDefault(), void add())}>
      <h4 className="models-subhead">
        {kind_label(server.kind)} at <code>{server.url}</code>
      </h4>
      <div className="models-field">
        <label className="models-field">
          <span>Name</span>
          <input value={name} required aria-invalid={!nameOk} aria-describedby="models-name-rule" onChange={(e) => setName(e.target.value)} />
        </label>
        <span id="models-name-rule" className={nameOk ? 'models-muted models-small' : 'models-error models-small'}>
          {nameRefusal ?? 'letters, digits, ".", "_", "-"'}
        </span>
      </div>
      <label className="models-field">
        <span>Model for coding</span>
        {server.models.length > 0 ? (
          <select value={model} onChange={(e) => setModel(e.target.value)}>
            {server.models.map((m) => (
              <option key={m}>{m}</option>
            ))}
          </select>
        ) : (
          <input value={model} onChange={(e) => setModel(e.target.value)} />
        )}
      </label>
      <label className="models-inline">
        <input type="checkbox" checked={coder} onChange={(e) => setCoder(e.target.checked)} /> Use it for the coder role (only if none is set yet)
      </label>
      <label className="models-inline">
        <input type="checkbox" checked={selfTest} onChange={(e) => setSelfTest(e.target.checked)} /> Run the self-test in the background (a few
        minutes)
      </label>
      <div className="models-row">
        <Button type="submit" variant="primary" disabled={busy || !nameOk}>
          {busy ? 'Adding…' : 'Add endpoint'}
        </Button>
      </div>
      <ErrorLine error={error} className="models-error" />
    </form>
  );
}


function AddedNote({ added }: { added: Added }) {
  const refs = added.qualifications.map((q) => q.ref);
  const note = useRef<HTMLDivElement>(null);
  // Add endpoint left the page with its form: the keyboard goes on to what came of it, not to the page.
  useEffect(() => {
    const held = document.activeElement;
    if (!held || held === document.body || !held.isConnected) note.current?.focus();
  }, []);
  return (
    <div ref={note} className="models-added" role="status" tabIndex={-1}>
      <strong>Added</strong>
      <p>
        {added.endpoint.name} at {added.endpoint.baseUrl}
        {added.coder && ` — coder role: ${added.coder}`}
      </p>
      {refs.length > 0 && <p>The self-test of {refs.join(', ')} runs in the background; its scores appear on the Models screen.</p>}
      {added.claudeCode && (
        <p>
          This server also serves the Anthropic Messages API, so Claude Code can run on it: set a role (Settings › Roles & presets) to{' '}
          {added.claudeCode}.
        </p>
      )}
      <RestartLine restartRequired={added.restartRequired} />
      {added.warnings.map((w) => (
        <p key={w} className="models-warning">{w}</p>
      ))}
      <details>
        <summary>Added to config.toml</summary>
        <pre>{added.appended}</pre>
      </details>
    </div>
  );
}
