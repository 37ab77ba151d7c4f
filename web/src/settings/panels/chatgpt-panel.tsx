import { useEffect, useId, useState, type ReactNode } from 'react';

import type { CodexConfig } from '../../api/records/accounts';
import { chatgpt_mode_label, CHATGPT_MODES, type LoginStatus } from '../../model/accounts';
import { Button } from '../../ui';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { RestartBanner, useApplyWithRestart } from './restart';
import { running_mode_line } from './claude-panel';
import { DeviceCodeSignIn } from './signin';
import { useApi, useOffers } from '../../store/hooks';

export function ChatGptPanel({
  keyForm,
  onConfig,
  onLogin,
}: {
  /** the OpenAI key form, where the models screen provides one */
  keyForm?: ReactNode;
  onConfig?: (c: CodexConfig) => void;
  onLogin?: (s: LoginStatus) => void;
} = {}) {
  const has = useOffers();
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">ChatGPT</h4>
      <p className="settings-panel__muted">Use OpenAI’s models with an API key (billed per use), with your ChatGPT plan through OpenAI’s Codex, or both.</p>
      <section className="settings-stack" aria-label="API key">
        <h4 className="settings-panel__heading">API key</h4>
        {keyForm ?? <p className="settings-panel__muted">Add an OpenAI key on the Models screen.</p>}
      </section>
      {has('getCodex') && has('codexLoginProgress') && <CodexSignIn onConfig={onConfig} onLogin={onLogin} />}
    </div>
  );
}

function CodexSignIn({ onConfig, onLogin }: { onConfig?: ((c: CodexConfig) => void) | undefined; onLogin?: ((s: LoginStatus) => void) | undefined }) {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<CodexConfig>(() => api.getCodex());
  const [config, setConfig] = useState<CodexConfig | null>(null);
  const shown = config ?? read.data;
  const take = (c: CodexConfig) => {
    setConfig(c);
    onConfig?.(c);
  };
  const first = read.data;
  useEffect(() => {
    if (first) onConfig?.(first);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only the first read is passed up; later ones come through take()
  }, [first]);
  const restart = useApplyWithRestart<CodexConfig>(() => api.getCodex(), take);
  const busy = useBusy();
  const groupId = useId();
  const [model, setModel] = useState<string | null>(null);
  const [effort, setEffort] = useState<string | null>(null);
  const modelId = useId();
  const effortId = useId();
  const save = (body: Record<string, unknown>) =>
    busy.run('save', async () => restart.apply(await api.saveCodex({ ...body, restart: true })));

  return (
    <section className="settings-stack" aria-label="ChatGPT sign-in (Codex)">
      <h4 className="settings-panel__heading">ChatGPT sign-in (Codex)</h4>
      <ReadState read={read} things="Codex settings" />
      {shown && (
        <>
          <RestartBanner
            panel="chatgpt"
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
            <legend id={groupId} className="v-sr-only">
              ChatGPT sign-in mode
            </legend>
            <div role="radiogroup" aria-labelledby={groupId} className="settings-stack">
              {CHATGPT_MODES.map((m) => (
                <label key={m.value} className="settings-check">
                  <input type="radio" name={`${groupId}-mode`} checked={shown.next.mode === m.value} onChange={() => void save({ mode: m.value })} />
                  <span>
                    <span className="settings-check__label">{m.label}</span>
                    <span className="settings-check__help">{m.description}</span>
                  </span>
                </label>
              ))}
            </div>
            <p className="settings-panel__muted">{running_mode_line(shown.current.mode, shown.next.mode, chatgpt_mode_label, () => true)}</p>
          </fieldset>
          <PanelError error={busy.error} />
          {shown.next.mode === 'subscription' && (
            <DeviceCodeSignIn
              enabled={shown.current.mode === 'subscription' && restart.state !== 'restarting'}
              onChange={onLogin}
              ops={{
                status: () => api.codexStatus(),
                start: () => api.startCodexLogin(),
                progress: (id) => api.codexLoginProgress(id),
                cancel: (id) => api.cancelCodexLogin(id),
                logout: () => api.codexLogout(),
              }}
            />
          )}
          <section className="settings-stack" aria-label="Codex model and effort">
            <h4 className="settings-panel__heading">Model and effort</h4>
            <p className="settings-panel__muted">
              Running: {shown.current.model ?? 'the account’s default'} · {shown.current.effort ? `effort ${shown.current.effort}` : 'default effort'}
            </p>
            <div className="settings-panel__row">
              <span className="settings-panel__field">
                <label htmlFor={modelId}>Model</label>
                <input
                  id={modelId}
                  type="text"
                  placeholder="the account’s default"
                  value={model ?? shown.next.model ?? ''}
                  onChange={(e) => setModel(e.target.value)}
                />
              </span>
              <span className="settings-panel__field">
                <label htmlFor={effortId}>Effort</label>
                <input
                  id={effortId}
                  type="text"
                  placeholder="default (e.g. low, medium, high)"
                  value={effort ?? shown.next.effort ?? ''}
                  onChange={(e) => setEffort(e.target.value)}
                />
              </span>
            </div>
            <div className="settings-panel__row">
              <Button
                disabled={busy.busy !== null}
                onClick={() => {
                  const m = (model ?? shown.next.model ?? '').trim();
                  const e = (effort ?? shown.next.effort ?? '').trim();
                  void save({ model: m === '' ? null : m, effort: e === '' ? null : e });
                }}
              >
                {busy.busy === 'save' ? 'Saving…' : 'Save model and effort'}
              </Button>
              <span className="settings-panel__muted">Leave empty for Codex’s own default for your plan.</span>
            </div>
          </section>
        </>
      )}
    </section>
  );
}
