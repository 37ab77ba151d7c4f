import { useEffect, useId, useState } from 'react';

import type { ClaudeConfig } from '../../api/records/models';
import {
  claude_mode_label,
  CLAUDE_MODES,
  is_selectable_claude_mode,
  model_with_effort,
  type LoginStatus,
} from '../../model/accounts';
import { ClaudeWindowCard } from '../../screens/agents/claude-window-card';
import { useApi, useNow, useOffers, useStoreSelector } from '../../store/hooks';
import { Button } from '../../ui';
import { SecretField, useSecret } from '../../ui/secret-field';
import { CLAUDE_EFFORT_FIELD } from '../settings-model';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { RestartBanner, useApplyWithRestart } from './restart';
import { BrowserCodeSignIn } from './signin';

const EFFORTS = CLAUDE_EFFORT_FIELD.control.kind === 'select' ? CLAUDE_EFFORT_FIELD.control.options : [];

/** "Running: …", with the mode waiting for a restart or the note that config.toml sets it. */
export function running_mode_line(current: string, next: string, label: (m: string) => string, selectable: (m: string) => boolean): string {
  const parts = [`Running: ${label(current)}`];
  if (!selectable(current)) parts.push('set in config.toml');
  if (next !== current) parts.push(`${label(next)} after the Supervisor restarts`);
  return parts.join(' · ');
}

export function ClaudePanel({
  onConfig,
  onLogin,
  chooseMode = true,
}: {
  onConfig?: (c: ClaudeConfig) => void;
  onLogin?: (s: LoginStatus) => void;
  /** false where the page asks for the mode itself (the setup guide): one choice on screen, not two */
  chooseMode?: boolean;
} = {}) {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<ClaudeConfig>(() => api.getClaude());
  const [config, setConfig] = useState<ClaudeConfig | null>(null);
  const shown = config ?? read.data;
  const take = (c: ClaudeConfig) => {
    setConfig(c);
    onConfig?.(c);
  };
  const restart = useApplyWithRestart<ClaudeConfig>(() => api.getClaude(), take);
  const busy = useBusy();
  const groupId = useId();
  const first = read.data;
  useEffect(() => {
    if (first) onConfig?.(first);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only the first read is passed up; later ones come through take()
  }, [first]);

  const save = (body: Record<string, unknown>) =>
    busy.run('save', async () => {
      const answer = await api.saveClaude({ ...body, restart: true });
      restart.apply(answer);
    });

  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Claude</h4>
      <p className="settings-panel__muted">How Vantrel reaches Claude for planning, unblocking and final review. Everything else can run on your local models.</p>
      <ReadState read={read} things="Claude settings" />
      {shown && (
        <>
          <RestartBanner
            panel="claude"
            state={restart.state}
            restartNow={
              shown.canRestart && has('restartSupervisor')
                ? async () => {
                    await api.restartSupervisor();
                    restart.wait();
                  }
                : null
            }
          />
          <fieldset className="settings-stack" disabled={busy.busy !== null || restart.state === 'restarting'}>
            <legend id={groupId} className="settings-panel__heading">
              Claude access
            </legend>
            {chooseMode && (
              <div role="radiogroup" aria-labelledby={groupId} className="settings-stack">
                {CLAUDE_MODES.map((m) => (
                  <label key={m.value} className="settings-check">
                    <input
                      type="radio"
                      name={`${groupId}-mode`}
                      checked={shown.next.mode === m.value}
                      onChange={() => void save({ mode: m.value })}
                    />
                    <span>
                      <span className="settings-check__label">{m.label}</span>
                      <span className="settings-check__help">{m.description}</span>
                    </span>
                  </label>
                ))}
              </div>
            )}
            <p className="settings-panel__muted">
              {running_mode_line(shown.current.mode, shown.next.mode, claude_mode_label, is_selectable_claude_mode)}
            </p>
          </fieldset>
          <PanelError error={busy.error} />
          {shown.next.mode === 'subscription' && (
            <section className="settings-stack" aria-label="Your Claude login">
              <h4 className="settings-panel__heading">Your Claude login</h4>
              {shown.current.mode === 'subscription' ? (
                <BrowserCodeSignIn
                  account={null}
                  restarting={restart.state === 'restarting'}
                  onChange={onLogin}
                  ops={{
                    status: () => api.claudeStatus(),
                    start: () => api.startClaudeBrowserLogin(),
                    submit: (id, code) => api.submitClaudeCode(id, code),
                    cancel: (id) => api.finishClaudeLogin(id),
                    logout: () => api.claudeLogout(),
                  }}
                />
              ) : (
                <p className="settings-panel__muted">Log in once the Supervisor runs in subscription mode (after its restart).</p>
              )}
            </section>
          )}
          {shown.next.mode === 'api_key' && <ApiKeyBlock config={shown} onConfig={take} switching={shown.current.mode !== 'api_key'} />}
          {shown.next.mode !== 'api_key' && shown.apiKey.stored && shown.current.mode !== 'api_key' && (
            <ApiKeyBlock config={shown} onConfig={take} switching={false} />
          )}
          <ModelAndEffort config={shown} onSave={(body) => save(body)} busy={busy.busy === 'save'} />
          <ClaudeWindows />
        </>
      )}
    </div>
  );
}

function ApiKeyBlock({ config, onConfig, switching }: { config: ClaudeConfig; onConfig: (c: ClaudeConfig) => void; switching: boolean }) {
  const api = useApi();
  const secret = useSecret();
  const [editing, setEditing] = useState(false);
  // Set once the key field has closed: Replace key, drawn again, takes the focus back from its buttons.
  const [closed, setClosed] = useState(false);
  const busy = useBusy();
  const key = config.apiKey;
  const locked = config.current.mode === 'api_key' || config.next.mode === 'api_key';
  const open = editing || !key.stored;
  const saveKey = () =>
    busy.run('key', async () => {
      const answer = await secret.submit((value) => api.setClaudeApiKey(value));
      onConfig(answer as ClaudeConfig);
      setEditing(false);
      setClosed(true);
    });
  return (
    <section className="settings-stack" aria-label="API key">
      <h4 className="settings-panel__heading">API key</h4>
      {key.source === 'env' ? (
        <p className="settings-panel__muted">
          config.toml takes the key from the environment variable {key.name}, which is {key.stored ? 'set' : 'not set'}.
        </p>
      ) : (
        <>
          <p className="settings-panel__muted">
            <strong>{key.stored ? 'Stored' : 'No key'}</strong>{' '}
            {key.stored ? `In the encrypted vault as ${key.name}. It is never shown again.` : 'Billed per use by Anthropic. The key goes only into Vantrel’s vault.'}
          </p>
          {open && key.editable && (
            // A form, so that Enter in the field saves the key as the button does.
            <form
              className="settings-stack"
              onSubmit={(e) => {
                e.preventDefault();
                if (busy.busy === null && secret.value.trim() !== '') void saveKey();
              }}
            >
              {/* Only when Replace key opened it: a field shown with the panel leaves the focus where it is. */}
              <SecretField label="Anthropic API key" value={secret.value} onChange={secret.set} disabled={busy.busy !== null} error={busy.error} autoFocus={editing} />
              <div className="settings-panel__row">
                <Button type="submit" variant="primary" disabled={busy.busy !== null || secret.value.trim() === ''}>
                  {busy.busy === 'key' ? 'Saving…' : switching ? 'Save key and switch' : 'Save key'}
                </Button>
                {key.stored && (
                  <Button
                    onClick={() => {
                      secret.clear();
                      setEditing(false);
                      setClosed(true);
                    }}
                  >
                    Cancel
                  </Button>
                )}
              </div>
            </form>
          )}
          {!open && key.editable && (
            <div className="settings-panel__row">
              <Button autoFocus={closed} onClick={() => setEditing(true)}>
                Replace key
              </Button>
              <Button
                variant="danger"
                disabled={locked || busy.busy !== null}
                onClick={() => void busy.run('remove', async () => onConfig(await api.deleteClaudeApiKey()))}
              >
                Remove key
              </Button>
              {locked && <span className="settings-panel__muted">Switch Claude to another mode to remove it.</span>}
            </div>
          )}
          {!open && <PanelError error={busy.error} />}
        </>
      )}
    </section>
  );
}

function ModelAndEffort({ config, onSave, busy }: { config: ClaudeConfig; onSave: (body: Record<string, unknown>) => Promise<unknown>; busy: boolean }) {
  const [model, setModel] = useState(config.next.model);
  const [effort, setEffort] = useState(config.next.effort ?? '');
  const modelId = useId();
  const effortId = useId();
  return (
    <section className="settings-stack" aria-label="Model and effort">
      <h4 className="settings-panel__heading">Model and effort</h4>
      <p className="settings-panel__muted">Running: {model_with_effort(config.current.model, config.current.effort)}</p>
      <div className="settings-panel__row">
        <span className="settings-panel__field">
          <label htmlFor={modelId}>Model</label>
          <input id={modelId} type="text" value={model} onChange={(e) => setModel(e.target.value)} />
        </span>
        <span className="settings-panel__field">
          <label htmlFor={effortId}>Effort</label>
          <select id={effortId} value={effort} onChange={(e) => setEffort(e.target.value)}>
            {EFFORTS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </span>
      </div>
      <div className="settings-panel__row">
        <Button disabled={busy || model.trim() === ''} onClick={() => void onSave({ model: model.trim(), effort: effort === '' ? null : effort })}>
          {busy ? 'Saving…' : 'Save model and effort'}
        </Button>
        <span className="settings-panel__muted">A role’s own model or effort in config.toml wins.</span>
      </div>
    </section>
  );
}

function ClaudeWindows() {
  const windows = useStoreSelector((s) => s.windows);
  const now = useNow(10_000);
  return (
    <section className="settings-stack" aria-label="Claude windows">
      <h4 className="settings-panel__heading">Claude windows</h4>
      {windows.length === 0 ? (
        <p className="settings-panel__muted">No Claude usage window reported yet.</p>
      ) : (
        windows.map((w) => <ClaudeWindowCard key={w.endpoint} window={w} now={now} />)
      )}
    </section>
  );
}
