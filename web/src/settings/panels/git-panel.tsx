import { useId, useState } from 'react';

import type { GitSetup } from '../../api/records/access';
import { error_message, useApi, useSupervisorRestart } from '../../store/hooks';
import { Badge, Button, ConfirmDialog, FieldRefusal, RestartNotice } from '../../ui';
import { SecretField, useSecret } from '../../ui/secret-field';
import { LocalProjects } from './local-projects';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { ErrorLine } from '../../ui/error-line';
import { check_host_folder } from '../../model/host-paths';
import { check_http_url, type Refusal } from '../../model/validators';

const HOSTS = {
  github: { label: 'GitHub', remote: 'owner/name', token: 'A fine-grained token with contents, issues and pull requests access' },
  gitlab: { label: 'GitLab', remote: 'group/project', token: 'A token with the api scope' },
} as const;
type Host = keyof typeof HOSTS;

// As the engine's contract reads a remote and a repo name.
const REMOTE = /^[^/\s]+\/[^/\s]+$/;
const REPO_NAME = /^[A-Za-z0-9._-]{1,64}$/;

const token_from = (t: GitSetup['hosts'][number]['token']) =>
  t === 'none' ? 'no token' : 'vault' in t ? (t.vault ? `vault secret ${t.vault}` : 'vault') : `environment variable ${t.env}`;

function Field({ label, value, onChange, placeholder, refusal = null }: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  placeholder?: string;
  /** Why the value cannot be sent, beside the field. */
  refusal?: Refusal;
}) {
  const id = useId();
  return (
    <span className="settings-panel__field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        type="text"
        value={value}
        placeholder={placeholder}
        aria-invalid={refusal !== null}
        aria-describedby={refusal ? `${id}-refusal` : undefined}
        onChange={(e) => onChange(e.target.value)}
      />
      <FieldRefusal id={`${id}-refusal`} text={refusal} />
    </span>
  );
}

/** What the repo fields refuse before anything is sent; only fields with something to say. */
export function repo_refusals(f: { remote?: string; path: string; name: string; apiUrl?: string }, host: Host | ''): Record<string, string> {
  const remote = (f.remote ?? '').trim();
  const found: Record<string, Refusal> = {
    remote: host && remote !== '' && !REMOTE.test(remote) ? `Enter the repository as ${HOSTS[host].remote}.` : null,
    path: check_host_folder(f.path, 'checkout'),
    name: f.name.trim() !== '' && !REPO_NAME.test(f.name.trim()) ? 'Use only letters, digits, ".", "_" and "-": no spaces.' : null,
    apiUrl: check_http_url(f.apiUrl ?? '', { required: false }),
  };
  return Object.fromEntries(Object.entries(found).filter((e): e is [string, string] => e[1] !== null));
}

interface Connected {
  host: Host;
  remote: string;
  name: string;
  appended: string;
}

/** Connecting GitHub or GitLab: the token goes to the vault, the host and one repo to config.toml. */
export function GitConnectForm({ onConnected, onContinue }: { onConnected: () => void; onContinue?: () => void }) {
  const api = useApi();
  const [host, setHost] = useState<Host>('github');
  const token = useSecret();
  const [remote, setRemote] = useState('');
  const [path, setPath] = useState('');
  const [name, setName] = useState('');
  const [apiUrl, setApiUrl] = useState('');
  const [done, setDone] = useState<Connected | null>(null);
  const busy = useBusy();
  const hostId = useId();
  const restart = useSupervisorRestart();
  if (done) {
    return (
      <div className="settings-stack">
        <p role="status">
          <Badge tone="success">Connected</Badge> {HOSTS[done.host].label}: {done.remote} as repo {done.name}. The token is in the vault as {done.host}-token.
        </p>
        <RestartNotice text="Restart the Supervisor to start watching it." restart={restart} />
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
  const refused = repo_refusals({ remote, path, name, apiUrl }, host);
  const edit = (set: (v: string) => void) => (v: string) => {
    busy.setError(null);
    set(v);
  };
  // The host goes into config.toml first and the token into the vault only once that worked: a
  // refused connect must not overwrite a token saved under the same name, nor lose the typed one.
  const connect = () =>
    busy.run('connect', async () => {
      const secret = `${host}-token`;
      const repoName = name.trim() || remote.trim().split('/').pop() || '';
      const answer = await api.connectGitHost({
        host,
        tokenSecret: secret,
        ...(apiUrl.trim() ? { apiUrl: apiUrl.trim() } : {}),
        repo: { name: repoName, path: path.trim(), remote: remote.trim() },
      });
      const done = { host, remote: remote.trim(), name: repoName, appended: answer.appended };
      onConnected();
      try {
        await token.submit((value) => api.setSecret(secret, value));
      } catch (e) {
        throw new Error(`${HOSTS[host].label} is in config.toml, but the token could not be saved: ${error_message(e)} Save it with Replace token.`, { cause: e });
      }
      setDone(done);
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
      <SecretField label="Token" hint={`${HOSTS[host].token}. Stored in the encrypted vault.`} value={token.value} onChange={edit(token.set)} />
      <Field label="Repository" value={remote} onChange={edit(setRemote)} placeholder={HOSTS[host].remote} refusal={refused.remote} />
      <Field label="Local checkout" value={path} onChange={edit(setPath)} placeholder="/home/you/code/app" refusal={refused.path} />
      <Field label="Name in Vantrel" value={name} onChange={edit(setName)} placeholder="app" refusal={refused.name} />
      <Field label="API URL (optional)" value={apiUrl} onChange={edit(setApiUrl)} refusal={refused.apiUrl} />
      <PanelError error={busy.error ? token.redact(busy.error) : null} />
      <div className="settings-panel__row">
        <Button
          type="submit"
          variant="primary"
          disabled={busy.busy !== null || token.value.trim() === '' || remote.trim() === '' || path.trim() === '' || Object.keys(refused).length > 0}
        >
          {busy.busy === 'connect' ? 'Connecting…' : 'Connect'}
        </Button>
      </div>
    </form>
  );
}

const secret_of = (h: GitSetup['hosts'][number]) => (h.token !== 'none' && 'vault' in h.token && h.token.vault ? h.token.vault : `${h.host}-token`);

function ReplaceToken({ host }: { host: GitSetup['hosts'][number] }) {
  const api = useApi();
  const [open, setOpen] = useState(false);
  const [saved, setSaved] = useState(false);
  // Set once the form has closed: Replace token, drawn again, takes the focus back from the form's buttons.
  const [closed, setClosed] = useState(false);
  const token = useSecret();
  const busy = useBusy();
  const restart = useSupervisorRestart();
  if (!open) {
    return (
      <>
        {saved && <RestartNotice text="Token saved in the vault; it applies on restart." restart={restart} />}
        <Button size="sm" autoFocus={closed} onClick={() => setOpen(true)}>
          Replace token
        </Button>
      </>
    );
  }
  return (
    <form
      className="settings-panel__row settings-access__form"
      onSubmit={(e) => {
        e.preventDefault();
        void busy.run('token', async () => {
          await token.submit((value) => api.setSecret(secret_of(host), value));
          setSaved(true);
          setOpen(false);
          setClosed(true);
        });
      }}
    >
      {/* Replace token left with the opening: the focus starts in the field. */}
      <SecretField label={`New ${HOSTS[host.host].label} token`} value={token.value} onChange={token.set} error={busy.error} autoFocus />
      <Button type="submit" size="sm" variant="primary" disabled={busy.busy !== null || token.value.trim() === ''}>
        Save token
      </Button>
      <Button
        size="sm"
        onClick={() => {
          setOpen(false);
          setClosed(true);
        }}
      >
        Cancel
      </Button>
    </form>
  );
}

function AddRepoForm({ hosts, onAdded }: { hosts: GitSetup['hosts']; onAdded: () => void }) {
  const api = useApi();
  const [host, setHost] = useState<Host | ''>(hosts[0]?.host ?? '');
  const [remote, setRemote] = useState('');
  const [path, setPath] = useState('');
  const [name, setName] = useState('');
  const [added, setAdded] = useState<string | null>(null);
  const busy = useBusy();
  const hostId = useId();
  const refused = repo_refusals({ remote, path, name }, host);
  const edit = (set: (v: string) => void) => (v: string) => {
    busy.setError(null);
    set(v);
  };
  const add = () =>
    busy.run('add', async () => {
      const repoName = name.trim() || (remote.trim() || path.trim()).split('/').filter(Boolean).pop() || '';
      const answer = await api.addRepo({ name: repoName, path: path.trim(), ...(host ? { host, remote: remote.trim() } : {}) });
      setAdded(answer.appended);
      setRemote('');
      setPath('');
      setName('');
      onAdded();
    });
  return (
    <form
      className="settings-stack"
      aria-label="Add a repo"
      onSubmit={(e) => {
        e.preventDefault();
        void add();
      }}
    >
      <h4 className="settings-panel__heading">Add a repo</h4>
      <span className="settings-panel__field">
        <label htmlFor={hostId}>Hosted on</label>
        <select id={hostId} value={host} onChange={(e) => setHost(e.target.value === 'github' || e.target.value === 'gitlab' ? e.target.value : '')}>
          {hosts.map((h) => (
            <option key={h.host} value={h.host}>
              {HOSTS[h.host].label}
            </option>
          ))}
          <option value="">Nowhere (local checkout only)</option>
        </select>
      </span>
      {host && <Field label="Repository" value={remote} onChange={edit(setRemote)} placeholder={HOSTS[host].remote} refusal={refused.remote} />}
      <Field label="Local checkout" value={path} onChange={edit(setPath)} placeholder="/home/you/code/app" refusal={refused.path} />
      <Field label="Name in Vantrel" value={name} onChange={edit(setName)} placeholder="app" refusal={refused.name} />
      <PanelError error={busy.error} />
      {added !== null && (
        <div className="settings-stack" role="status">
          <p className="settings-panel__muted">Added to config.toml</p>
          <pre className="settings-panel__pre">{added}</pre>
        </div>
      )}
      <div className="settings-panel__row">
        <Button type="submit" disabled={busy.busy !== null || path.trim() === '' || (host !== '' && remote.trim() === '') || Object.keys(refused).length > 0}>
          {busy.busy === 'add' ? 'Adding…' : 'Add repo'}
        </Button>
      </div>
    </form>
  );
}

export function GitPanel() {
  const api = useApi();
  const read = usePanelRead<GitSetup>(() => api.getGitSetup());
  const busy = useBusy();
  const [disconnect, setDisconnect] = useState<Host | null>(null);
  const [removeRepo, setRemoveRepo] = useState<string | null>(null);
  // the form keeps showing its result after the host it connected is listed
  const [connected, setConnected] = useState(false);
  const setup = read.data;
  return (
    <div className="settings-stack">
      {read.error ? (
        <ErrorLine error={`Could not read config.toml: ${read.error}`} className="settings-panel__error" />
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
                    <ReplaceToken host={h} />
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
                    <Button size="sm" aria-label={`Remove ${r.name}`} onClick={() => setRemoveRepo(r.name)}>
                      Remove
                    </Button>
                  </span>
                </li>
              ))}
            </ul>
          )}
          <LocalProjects onAdded={() => void read.reload()} />
          <AddRepoForm hosts={setup.hosts} onAdded={() => void read.reload()} />
        </section>
      )}
      <PanelError error={busy.error} />
      {removeRepo && (
        <ConfirmDialog
          title={`Remove ${removeRepo}?`}
          message="Vantrel stops working on it. Its files on disk stay as they are."
          confirmLabel="Remove"
          onCancel={() => setRemoveRepo(null)}
          onConfirm={() => {
            const name = removeRepo;
            setRemoveRepo(null);
            void busy.run('remove', async () => {
              await api.removeRepo(name);
              await read.reload();
            });
          }}
        />
      )}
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
              await api.removeGitHost(host);
              await read.reload();
            });
          }}
        />
      )}
    </div>
  );
}
