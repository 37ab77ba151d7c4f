import { useId, useRef, useState } from 'react';

import type { ClaudeAccounts, ClaudeAccountState } from '../../api/records/accounts';
import { account_badge, account_kind, accounts_to_save, check_account_name, POOL_STRATEGIES } from '../../model/accounts';
import { read_signin, signin_report, type AppStep, type SigninApi } from './signin-report';
import { shell_info } from '../../desktop/shell';
import { Badge, Button } from '../../ui';
import { SecretField, useSecret } from '../../ui/secret-field';
import { LOG_SIZE, BrowserCodeSignIn } from './signin';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { RestartBanner, useApplyWithRestart } from './restart';
import { useApi, useOffers } from '../../store/hooks';
import { ErrorLine } from '../../ui/error-line';

type Setting = NonNullable<ClaudeAccountState['setting']>;

/** More Claude accounts: how they share work, each one's sign-in or key, and adding one. */
export function AccountsPanel() {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<ClaudeAccounts>(() => api.getClaudeAccounts());
  const [data, setData] = useState<ClaudeAccounts | null>(null);
  const shown = data ?? read.data;
  const restart = useApplyWithRestart<ClaudeAccounts>(() => api.getClaudeAccounts(), setData);
  const busy = useBusy();
  const poolId = useId();
  const save = (body: Record<string, unknown>) =>
    busy.run('save', async () => restart.apply(await api.saveClaudeAccounts({ ...body, restart: true })));
  const others = shown?.accounts.filter((a) => a.name !== 'default' && a.status !== 'removed') ?? [];
  const list = (change: (a: ClaudeAccountState) => ClaudeAccountState | null) =>
    accounts_to_save<Setting>((shown?.accounts ?? []).map(change).filter((a): a is ClaudeAccountState => a !== null));

  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Accounts</h4>
      <p className="settings-panel__muted">
        Add more Claude accounts (another subscription or an API key) and Vantrel uses them together. Each account has its own usage window. The first one is the
        account set up under Claude above.
      </p>
      <ReadState read={read} things="accounts" />
      {shown && (
        <>
          <RestartBanner
            panel="accounts"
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
            <legend id={poolId} className="settings-panel__heading">
              How accounts share work
            </legend>
            {POOL_STRATEGIES.map((p) => (
              <label key={p.value} className="settings-check">
                <input type="radio" name={`${poolId}-pool`} checked={shown.pool.next === p.value} onChange={() => void save({ pool: p.value })} />
                <span>
                  <span className="settings-check__label">{p.label}</span>
                  <span className="settings-check__help">{p.description}</span>
                </span>
              </label>
            ))}
          </fieldset>
          <section className="settings-stack" aria-label="Claude accounts">
            <h4 className="settings-panel__heading">Claude accounts</h4>
            <ul className="settings-panel__list">
              <li className="settings-panel__item">
                <strong>Default</strong>
                <span className="settings-panel__muted">Change how this one signs in under Claude above.</span>
              </li>
              {others.map((a) => (
                <AccountRow
                  key={a.name}
                  account={a}
                  disabled={busy.busy !== null || restart.state === 'restarting'}
                  restarting={restart.state === 'restarting'}
                  onEnabled={(enabled) => void save({ accounts: list((x) => (x.name === a.name ? { ...x, enabled } : x)) })}
                  onRemove={() => void save({ accounts: list((x) => (x.name === a.name ? null : x)) })}
                />
              ))}
            </ul>
            {others.length === 0 && <p className="settings-panel__muted">No Claude accounts yet: set up Claude above, or add one here.</p>}
          </section>
          <PanelError error={busy.error} />
          <AddAccount
            existing={shown.accounts.map((a) => a.name)}
            onAdd={(account, key) =>
              busy.run('add', async () => {
                if (key) await key((value) => api.setClaudeAccountApiKey(account.name, value));
                restart.apply(await api.saveClaudeAccounts({ accounts: [...list((x) => x), account], restart: true }));
              })
            }
            busy={busy.busy === 'add'}
          />
        </>
      )}
    </div>
  );
}

function AccountRow({
  account,
  disabled,
  restarting,
  onEnabled,
  onRemove,
}: {
  account: ClaudeAccountState;
  disabled: boolean;
  restarting: boolean;
  onEnabled: (on: boolean) => void;
  onRemove: () => void;
}) {
  const api = useApi();
  const has = useOffers();
  const log = useRef<AppStep[]>([]);
  const badge = account_badge(account);
  const [report, setReport] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const diagnostics = async () => {
    const offered = <K extends keyof SigninApi>(name: K): SigninApi[K] => (has(name) ? api[name] : undefined);
    const source: SigninApi = {
      health: offered('health'), getClaudeAccounts: offered('getClaudeAccounts'), claudeAccountStatus: offered('claudeAccountStatus'),
      claudeAccountLoginDiagnostics: offered('claudeAccountLoginDiagnostics'), systemChecks: offered('systemChecks'),
    };
    const shell = shell_info();
    const text = signin_report({
      account: account.name,
      reads: await read_signin(source, account.name),
      client: `${shell ? `desktop ${shell.version ?? 'unknown'}` : 'browser'} · ${navigator.userAgent}`,
      now: new Date(),
      appSteps: log.current,
    });
    setReport(text);
    await navigator.clipboard?.writeText(text).then(() => setCopied(true), () => {});
  };
  return (
    <li className="settings-panel__item">
      <span className="settings-panel__row">
        <strong>{account.name}</strong>
        <span className="settings-panel__muted">{account_kind(account)}</span>
        <Badge tone={badge.tone === 'neutral' ? 'neutral' : badge.tone}>{badge.label}</Badge>
      </span>
      {account.pinnedBy.length > 0 && <span className="settings-panel__muted">Used by: {account.pinnedBy.join(', ')}</span>}
      <span className="settings-panel__row">
        <label className="settings-check">
          <input type="checkbox" checked={account.enabled} disabled={disabled} onChange={(e) => onEnabled(e.target.checked)} />
          <span>Use this account</span>
        </label>
        <Button size="sm" variant="danger" disabled={disabled} onClick={onRemove}>
          Remove
        </Button>
      </span>
      {account.mode === 'subscription' && account.status === 'active' && (
        <BrowserCodeSignIn
          account={account.name}
          restarting={restarting}
          onLog={(step) => {
            log.current = [...log.current, step].slice(-LOG_SIZE);
          }}
          ops={{
            status: () => api.claudeAccountStatus(account.name),
            start: () => api.startClaudeAccountLogin(account.name),
            submit: (id, code) => api.submitClaudeAccountCode(account.name, id, code),
            cancel: (id) => api.finishClaudeLogin(id),
            logout: () => api.claudeAccountLogout(account.name),
          }}
          diagnostics={
            <div className="settings-stack">
              <div className="settings-panel__row">
                <Button size="sm" onClick={() => void diagnostics()}>
                  Copy diagnostics
                </Button>
                {copied && <span role="status">Copied: paste it into your report</span>}
              </div>
              {report && (
                <textarea readOnly rows={8} aria-label={`Diagnostics for ${account.name}`} value={report} />
              )}
            </div>
          }
        />
      )}
      {account.mode === 'api_key' && (
        <span className="settings-panel__muted">
          {account.apiKey?.source === 'env'
            ? `The key comes from the environment variable ${account.apiKey.name}.`
            : account.apiKey?.stored
              ? 'Key stored in the vault'
              : 'No key stored'}
        </span>
      )}
    </li>
  );
}

function AddAccount({
  existing,
  onAdd,
  busy,
}: {
  existing: readonly string[];
  onAdd: (account: Setting, key: ((use: (value: string) => Promise<unknown>) => Promise<unknown>) | null) => Promise<unknown>;
  busy: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [mode, setMode] = useState<'subscription' | 'api_key'>('subscription');
  const [model, setModel] = useState('');
  const [error, setError] = useState<string | null>(null);
  // Set once the form has closed: its opener, drawn again, takes the focus back from the form's buttons.
  const [closed, setClosed] = useState(false);
  const key = useSecret();
  const nameId = useId();
  const modeId = useId();
  const modelId = useId();
  if (!open) {
    return (
      <div className="settings-panel__row">
        <Button autoFocus={closed} onClick={() => setOpen(true)}>
          Add a Claude account
        </Button>
      </div>
    );
  }
  const submit = () => {
    const checked = check_account_name(name);
    if (checked.error) return setError(checked.error);
    if (existing.includes(checked.name)) return setError(`There is already an account called “${checked.name}”.`);
    if (mode === 'api_key' && key.value.trim().length < 8) return setError('Anthropic API key: at least 8 characters');
    setError(null);
    const account: Setting = { name: checked.name, mode, enabled: true, ...(model.trim() ? { model: model.trim() } : {}) };
    void onAdd(account, mode === 'api_key' ? key.submit : null).then(() => {
      setOpen(false);
      setClosed(true);
      setName('');
      setModel('');
    });
  };
  return (
    <form
      className="settings-stack"
      aria-label="Add a Claude account"
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <h4 className="settings-panel__heading">Add a Claude account</h4>
      <span className="settings-panel__field">
        <label htmlFor={nameId}>Name</label>
        {/* The opener left with the opening: the focus starts at the name. */}
        <input id={nameId} type="text" placeholder="work" value={name} autoFocus onChange={(e) => setName(e.target.value)} />
      </span>
      <span className="settings-panel__field">
        <label htmlFor={modeId}>Signs in with</label>
        <select id={modeId} value={mode} onChange={(e) => setMode(e.target.value === 'api_key' ? 'api_key' : 'subscription')}>
          <option value="subscription">A Claude subscription (log in after adding)</option>
          <option value="api_key">An API key</option>
        </select>
      </span>
      {mode === 'api_key' && <SecretField label="Anthropic API key" value={key.value} onChange={key.set} />}
      <span className="settings-panel__field">
        <label htmlFor={modelId}>Model (optional)</label>
        <input id={modelId} type="text" placeholder="Same as the default account" value={model} onChange={(e) => setModel(e.target.value)} />
      </span>
      {error && <ErrorLine error={key.redact(error)} className="settings-panel__error" />}
      <div className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy}>
          {busy ? 'Adding…' : 'Add account'}
        </Button>
        <Button
          onClick={() => {
            setOpen(false);
            setClosed(true);
          }}
        >
          Cancel
        </Button>
      </div>
    </form>
  );
}
