import { useId, useState } from 'react';

import type { GitSetup } from '../../api/records/access';
import { Badge, Button, ConfirmDialog } from '../../ui';
import { SecretField, useSecret } from '../../ui/secret-field';
import { PanelError, ReadState, useBusy, usePanelApi, usePanelRead } from './panel-frame';

const HOSTS = {
  github: { label: 'GitHub', remote: 'owner/name', token: 'A fine-grained token with contents, issues and pull requests access' },
  gitlab: { label: 'GitLab', remote: 'group/project', token: 'A token with the api scope' },
} as const;
type Host = keyof typeof HOSTS;

const token_from = (t: GitSetup['hosts'][number]['token']) =>
  t === 'none' ? 'no token' : 'vault' in t ? (t.vault ? `vault secret ${t.vault}` : 'vault') : `environment variable ${t.env}`;

function Field({ label, value, onChange, placeholder }: { label: string; value: string; onChange: (v: string) => void; placeholder?: string }) {
  const id = useId();
  return (
    <span className="settings-panel__field">
      <label htmlFor={id}>{label}</label>
      <input id={id} type="text" value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </span>
  );
}

interface Connected {
  host: Host;
  remote: string;
  name: string;
  appended: string;
}

/** Connecting GitHub or GitLab: the token goes to the vault, the host and one repo to config.toml. */
export function GitConnectForm({ onConnected, onContinue }: { onConnected: () => void; onContinue?: () => void }) {
  const { call } = usePanelApi();
  const [host, setHost] = useState<Host>('github');
  const token = useSecret();
  const [remote, setRemote] = useState('');
  const [path, setPath] = useState('');
  const [name, setName] = useState('');
  const [apiUrl, setApiUrl] = useState('');
  const [done, setDone] = useState<Connected | null>(null);
  const busy = useBusy();
  const hostId = useId();
  if (done) {
    return (
      <div className="settings-stack" role="status">
        <p>
          <Badge tone="success">Connected</Badge> {HOSTS[done.host].label}: {done.remote} as repo {done.name}. The token is in the vault as {done.host}-token.
        </p>
        <p className="settings-panel__muted">Restart the Supervisor to start watching it.</p>
        <p className="settings-panel__muted">Added to config.toml</p>
        <pre className="settings-panel__pre">{done.appended}</pre>
        {onContinue && (
          <div className="settings-panel__row">
            <Button variant="primary" onClick={onContinue}>
              Continue
            </Button>
          </div>
        )}
      </div>
    );
  }
  const connect = () =>
    busy.run('connect', async () => {
      const secret = `${host}-token`;
      await token.submit((value) => call('setSecret', secret, value));
      const repoName = name.trim() || remote.trim().split('/').pop() || '';
      const answer = (await call('connectGitHost', {
        host,
        tokenSecret: secret,
        ...(apiUrl.trim() ? { apiUrl: apiUrl.trim() } : {}),
        repo: { name: repoName, path: path.trim(), remote: remote.trim() },
      })) as { appended: string };
      setDone({ host, remote: remote.trim(), name: repoName, appended: answer.appended });
      onConnected();
    });
  return (
    <form
      className="settings-stack"
      aria-label="Connect a git host"
      onSubmit={(e) => {
        e.preventDefault();
        void connect();
      }}
    >
      <h4 className="settings-panel__heading">Connect a git host</h4>
      <span className="settings-panel__field">
        <label htmlFor={hostId}>Host</label>
        <select id={hostId} value={host} onChange={(e) => setHost(e.target.value === 'gitlab' ? 'gitlab' : 'github')}>
          <option value="github">GitHub</option>
          <option value="gitlab">GitLab</option>
        </select>
      </span>
      <SecretField label="Token" hint={`${HOSTS[host].token}. Stored in the encrypted vault.`} value={token.value} onChange={token.set} error={busy.error} />
      <Field label="Repository" value={remote} onChange={setRemote} placeholder={HOSTS[host].remote} />
      <Field label="Local checkout" value={path} onChange={setPath} placeholder="/home/you/code/app" />
      <Field label="Name in Vantrel" value={name} onChange={setName} placeholder="app" />
      <Field label="API URL (optional)" value={apiUrl} onChange={setApiUrl} />
      <div className="settings-panel__row">
        <Button type="submit" variant="primary" disabled={busy.busy !== null || token.value.trim() === '' || remote.trim() === '' || path.trim() === ''}>
          {busy.busy === 'connect' ? 'Connecting…' : 'Connect'}
        </Button>
      </div>
    </form>
  );
}

export function GitPanel() {
  const { call } = usePanelApi();
  const read = usePanelRead<GitSetup>(() => call('getGitSetup'));
  const busy = useBusy();
  const [disconnect, setDisconnect] = useState<Host | null>(null);
  // the form keeps showing its result after the host it connected is listed
  const [connected, setConnected] = useState(false);
  const setup = read.data;
  return (
    <div className="settings-stack">
      {read.error ? (
        <p role="alert" className="settings-panel__error">
          Could not read config.toml: {read.error}
        </p>
      ) : (
        <ReadState read={read} things="git hosts" />
      )}
      {setup && (setup.hosts.length === 0 || connected) && (
        <GitConnectForm
          onConnected={() => {
            setConnected(true);
            void read.reload();
          }}
        />
      )}
      {setup && (
        <section className="settings-stack" aria-label="Git hosts">
          <h4 className="settings-panel__heading">Git hosts</h4>
          <p className="settings-panel__muted">Tasks open pull requests and pick up labelled issues on these. Tokens live in the encrypted vault; config.toml only names them.</p>
          {setup.hosts.length === 0 ? (
            <p className="settings-panel__muted">No git host is connected.</p>
          ) : (
            <ul className="settings-panel__list">
              {setup.hosts.map((h) => (
                <li key={h.host} className="settings-panel__item">
                  <span className="settings-panel__row">
                    <strong>{HOSTS[h.host].label}</strong>
                    {!h.running && <Badge tone="warning">applies after restart</Badge>}
                  </span>
                  <span className="settings-panel__muted">Token: {token_from(h.token)}</span>
                  <span className="settings-panel__row">
                    <Button size="sm" variant="danger" onClick={() => setDisconnect(h.host)}>
                      Disconnect
                    </Button>
                  </span>
                </li>
              ))}
            </ul>
          )}
          <h4 className="settings-panel__heading">Repos</h4>
          <p className="settings-panel__muted">
            The repos tasks can work on, besides the bundled <code>demo</code>.
          </p>
          {setup.repos.length === 0 ? (
            <p className="settings-panel__muted">No repo yet.</p>
          ) : (
            <ul className="settings-panel__list">
              {setup.repos.map((r) => (
                <li key={r.name} className="settings-panel__item">
                  <span className="settings-panel__row">
                    <strong>{r.name}</strong>
                    <span className="settings-panel__muted">{r.remote ?? r.path}</span>
                    {!r.running && <Badge tone="warning">applies after restart</Badge>}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
      <PanelError error={busy.error} />
      {disconnect && (
        <ConfirmDialog
          title={`Disconnect ${HOSTS[disconnect].label}?`}
          message="Comment it out of config.toml? Its repos must be removed first; the token stays in the vault."
          confirmLabel="Disconnect"
          onCancel={() => setDisconnect(null)}
          onConfirm={() => {
            const host = disconnect;
            setDisconnect(null);
            void busy.run('disconnect', async () => {
              await call('removeGitHost', host);
              await read.reload();
            });
          }}
        />
      )}
    </div>
  );
}
