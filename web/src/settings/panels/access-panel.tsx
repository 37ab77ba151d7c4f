import { useId, useState, type ReactNode } from 'react';

import type { HostActivityEntry, Trust } from '../../api/records/access';
import type { ProjectAccess } from '../../api/records/task-tools';
import { shell_pick_folder } from '../../desktop/pick-folder';
import { BROWSER_MODES, PUSH_RULES, TRUST_LEVELS, can_undo_host, host_activity_line, push_summary } from '../../model/settings-texts';
import { useVantrelHome } from '../../desktop/use-vantrel-home';
import { check_host_folder } from '../../model/host-paths';
import type { Refusal } from '../../model/validators';
import { Badge, Button, ConfirmDialog, FieldRefusal } from '../../ui';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { useApi, useOffers } from '../../store/hooks';

type Level = Trust['level'];
type BrowserMode = Trust['browser'];

interface Asking {
  title: string;
  message: ReactNode;
  confirmLabel: string;
  run: () => Promise<unknown>;
}

function PathForm({ label, button, onAdd, pickTitle, check, children }: {
  label: string;
  button: string;
  onAdd: (path: string) => Promise<unknown>;
  pickTitle?: string;
  /** Why the typed value cannot be sent, shown beside the field. */
  check?: (path: string) => Refusal;
  children?: ReactNode;
}) {
  const id = useId();
  const [path, setPath] = useState('');
  const refusal = check?.(path) ?? null;
  return (
    <form
      className="settings-panel__row settings-access__form"
      onSubmit={(e) => {
        e.preventDefault();
        const value = path.trim();
        if (value === '' || refusal !== null) return;
        void onAdd(value).then((ok) => {
          if (ok !== null) setPath('');
        });
      }}
    >
      <span className="settings-panel__field">
        <label htmlFor={id}>{label}</label>
        <input
          id={id}
          type="text"
          value={path}
          aria-invalid={refusal !== null}
          aria-describedby={refusal ? `${id}-refusal` : undefined}
          onChange={(e) => setPath(e.target.value)}
        />
        <FieldRefusal id={`${id}-refusal`} text={refusal} />
      </span>
      {children}
      <Button type="submit" size="sm" disabled={path.trim() === '' || refusal !== null}>
        {button}
      </Button>
      {pickTitle && (
        <Button
          size="sm"
          onClick={() =>
            void shell_pick_folder(pickTitle).then((picked) => {
              if (picked) setPath(picked);
            })
          }
        >
          Choose…
        </Button>
      )}
    </form>
  );
}

/** The changes an undo takes back: that action and every later change in the same folder. */
export function undo_scope(entry: HostActivityEntry, entries: readonly HostActivityEntry[]): string[] {
  const later = entries.filter(
    (e) => e.folder === entry.folder && e.op === 'write' && !e.undoneAt && e.at >= entry.at && e.id !== entry.id,
  );
  return [...new Set([entry.subject, ...later.map((e) => e.subject)])];
}

function TrustSection({ project, trust, activity, ask, act, busy }: {
  project: string;
  trust: Trust;
  activity: HostActivityEntry[] | null;
  ask: (a: Asking) => void;
  act: (name: string, action: () => Promise<unknown>) => Promise<unknown>;
  busy: boolean;
}) {
  const api = useApi();
  const [undone, setUndone] = useState<string | null>(null);
  const setTrust = (body: Record<string, unknown>) => api.setTrust(project, body);
  const chooseLevel = (level: Level) => {
    if (level === trust.level) return;
    if (level === 'whole_computer') {
      ask({
        title: 'Trust the whole computer?',
        message: `Whole computer lets ${project}'s tasks read anywhere on this computer (credential files stay refused) and ask you before anything else. Continue?`,
        confirmLabel: 'Continue',
        run: () => setTrust({ level }),
      });
    } else void act('trust', () => setTrust({ level }));
  };
  const chooseBrowser = (browser: BrowserMode) => {
    if (browser === trust.browser) return;
    if (browser === 'own_profile') {
      ask({
        title: 'Use your own browser profile?',
        message:
          'Tasks of this project will use your own browser profile: every site you are signed in to (mail, bank, shops). Close that browser first; Vantrel cannot share a profile with it.',
        confirmLabel: 'Use my profile',
        run: () => setTrust({ browser }),
      });
    } else void act('trust', () => setTrust({ browser }));
  };
  const undo = (entry: HostActivityEntry) => {
    const scope = undo_scope(entry, activity ?? []);
    ask({
      title: 'Undo these changes?',
      message: (
        <span className="settings-stack">
          <span>
            This puts {entry.folder} back as it was before “{host_activity_line({ action: entry.op, subject: entry.subject })}”. Changed files are put back and files
            these changes created are removed:
          </span>
          <ul aria-label="Changes undone">
            {scope.map((s) => (
              <li key={s}>{s}</li>
            ))}
          </ul>
        </span>
      ),
      confirmLabel: 'Undo these changes',
      run: async () => {
        const answer = await api.undoHostActivity(entry.id);
        setUndone(`Undone: ${answer.restored.length} file(s) put back, ${answer.removed.length} removed.`);
      },
    });
  };
  const levelName = useId();
  const browserName = useId();
  const own = useVantrelHome();
  return (
    <div className="settings-stack">
      <fieldset>
        <legend className="settings-panel__heading">Trust level</legend>
        {(Object.keys(TRUST_LEVELS) as Level[]).map((level) => (
          <label key={level} className="settings-check">
            <input type="radio" name={levelName} checked={trust.level === level} disabled={busy} onChange={() => chooseLevel(level)} />
            <span>
              <span className="settings-check__label">{TRUST_LEVELS[level].label}</span>
              <span className="settings-check__help">{TRUST_LEVELS[level].description}</span>
            </span>
          </label>
        ))}
        {trust.projectSetting && <p className="settings-panel__muted">From config.toml ([[repos]] trust).</p>}
      </fieldset>
      <h5 className="settings-panel__heading">Trusted folders</h5>
      {trust.folders.length === 0 ? (
        <p className="settings-panel__muted">None yet.</p>
      ) : (
        <ul className="settings-panel__list">
          {trust.folders.map((f) => (
            <li key={f} className="settings-panel__row">
              <code>{f}</code>
              <Button size="sm" aria-label={`Stop trusting ${f}`} onClick={() => void act('trust', () => setTrust({ folders: trust.folders.filter((x) => x !== f) }))}>
                Remove
              </Button>
            </li>
          ))}
        </ul>
      )}
      <PathForm
        label="Trusted folder path"
        button="Trust folder"
        pickTitle={`A folder ${project}'s tasks may change`}
        check={(path) => check_host_folder(path, 'trust', own)}
        onAdd={(path) => act('trust', () => setTrust({ folders: [...trust.folders.filter((x) => x !== path), path] }))}
      />
      <label className="settings-check">
        <input type="checkbox" checked={trust.autonomous} disabled={busy} onChange={(e) => void act('trust', () => setTrust({ autonomous: e.target.checked }))} />
        <span className="settings-check__label">Autonomous and scheduled tasks use this level too (off: they stay in the sandbox)</span>
      </label>
      <fieldset>
        <legend className="settings-panel__heading">Browser</legend>
        {(Object.keys(BROWSER_MODES) as BrowserMode[]).map((mode) => (
          <label key={mode} className="settings-check">
            <input type="radio" name={browserName} checked={trust.browser === mode} disabled={busy} onChange={() => chooseBrowser(mode)} />
            <span>
              <span className="settings-check__label">{BROWSER_MODES[mode].label}</span>
              <span className="settings-check__help">{BROWSER_MODES[mode].description}</span>
            </span>
          </label>
        ))}
      </fieldset>
      <h5 className="settings-panel__heading">Tools lent into the sandbox</h5>
      <p className="settings-panel__muted">
        A folder lent here (an SDK, a licensed CLI) is copied read-only into every sandbox of this project. Anything in it is visible to the agent.
      </p>
      {trust.lent.length > 0 && (
        <ul className="settings-panel__list">
          {trust.lent.map((l) => (
            <li key={l.path} className="settings-panel__row">
              <code>{l.path}</code>
              <Button size="sm" aria-label={`Stop lending ${l.path}`} onClick={() => void act('lend', () => api.unlendTool(project, l.path))}>
                Remove
              </Button>
            </li>
          ))}
        </ul>
      )}
      <PathForm label="Folder to lend" button="Lend read-only" check={(path) => check_host_folder(path, 'lend', own)} onAdd={(path) => act('lend', () => api.lendTool(project, path))} />
      {activity && (
        <section className="settings-stack" aria-label={`What Vantrel did on this computer for ${project}`}>
          <h5 className="settings-panel__heading">On this computer</h5>
          <p className="settings-panel__muted">What Vantrel did on this computer for {project}</p>
          {undone && <p role="status">{undone}</p>}
          <ul className="settings-panel__list">
            {activity.map((e) => (
              <li key={e.id} className="settings-panel__row">
                <span>{host_activity_line({ action: e.op, subject: e.subject, outcome: e.outcome, undone: Boolean(e.undoneAt) })}</span>
                {e.outcome === 'refused' && <Badge tone="danger">refused</Badge>}
                {can_undo_host({ action: e.op, subject: e.subject, snapshot: e.snapshot, folder: e.folder, undone: Boolean(e.undoneAt) }) && e.op === 'write' && (
                  <Button size="sm" disabled={busy} onClick={() => undo(e)}>
                    Undo these changes
                  </Button>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

function ProjectCard({ access, ask, withTrust, approvalLevel = ApprovalLevelSlot }: {
  access: ProjectAccess;
  ask: (a: Asking) => void;
  withTrust: boolean;
  approvalLevel?: ((project: string) => ReactNode) | undefined;
}) {
  const api = useApi();
  const project = access.repo;
  const trust = usePanelRead<Trust | null>(() => (withTrust ? api.getTrust(project) : Promise.resolve(null)));
  const activity = usePanelRead<{ entries: HostActivityEntry[] } | null>(() => (withTrust ? api.hostActivity(project) : Promise.resolve(null)));
  const [shown, setShown] = useState(access);
  const busy = useBusy();
  const [mode, setMode] = useState<'ro' | 'rw'>('ro');
  const modeId = useId();
  const pushId = useId();
  const own = useVantrelHome();
  const act = async (name: string, action: () => Promise<unknown>) => {
    const answer = await busy.run(name, action);
    if (answer && typeof answer === 'object' && 'sites' in answer) setShown(answer as ProjectAccess);
    if (name === 'trust' || name === 'lend' || name === 'undo') await Promise.all([trust.reload(), activity.reload()]);
    return answer;
  };
  const askHere = (a: Asking) => ask({ ...a, run: () => act('undo', a.run) });
  const push = shown.push;
  return (
    <li className="settings-panel__item">
      <h4 className="settings-panel__heading">{project}</h4>
      {withTrust && <ReadState read={trust} things="trust level" />}
      {trust.data && (
        <TrustSection project={project} trust={trust.data} activity={activity.data?.entries ?? null} ask={askHere} act={act} busy={busy.busy !== null} />
      )}
      {approvalLevel(project)}
      <h5 className="settings-panel__heading">Push</h5>
      <span className="settings-panel__row">
        <span className="settings-panel__field">
          <label htmlFor={pushId}>When to push</label>
          <select id={pushId} value={push.rule} onChange={(e) => void act('push', () => api.setPushRule(project, { rule: e.target.value as keyof typeof PUSH_RULES }))}>
            {(Object.keys(PUSH_RULES) as (keyof typeof PUSH_RULES)[]).map((r) => (
              <option key={r} value={r}>
                {PUSH_RULES[r]}
              </option>
            ))}
          </select>
        </span>
      </span>
      <fieldset>
        <legend>What to push</legend>
        {(
          [
            ['merged', 'Your branch, after the local merge'],
            ['branch', 'The task’s own branch, instead of merging'],
          ] as const
        ).map(([what, label]) => (
          <label key={what} className="settings-check">
            <input type="radio" name={`${pushId}-what`} checked={push.what === what} onChange={() => void act('push', () => api.setPushRule(project, { what }))} />
            <span className="settings-check__label">{label}</span>
          </label>
        ))}
      </fieldset>
      <p className="settings-panel__muted">
        {push_summary({
          gitHost: push.hosted,
          remote: push.remote ? { name: push.remote.remote, url: push.remote.url } : null,
          rule: push.rule,
          pushes: push.what === 'branch' ? 'task_branch' : 'merged_branch',
        })}
      </p>
      <h5 className="settings-panel__heading">Sites</h5>
      {shown.configuredSites.length > 0 && (
        <p className="settings-panel__muted">Every project: {shown.configuredSites.join(', ')} (config.toml, [tools.web] allow).</p>
      )}
      {shown.sites.length === 0 ? (
        <p className="settings-panel__muted">No sites allowed for this project yet. A task that needs one asks you first.</p>
      ) : (
        <ul className="settings-panel__list">
          {shown.sites.map((s) => (
            <li key={s} className="settings-panel__row">
              <code>{s}</code>
              <Button size="sm" aria-label={`Remove ${s}`} onClick={() => void act('site', () => api.removeSite(project, s))}>
                Remove
              </Button>
            </li>
          ))}
        </ul>
      )}
      <PathForm label="Allow a site" button="Allow site" onAdd={(host) => act('site', () => api.addSite(project, host))} />
      <h5 className="settings-panel__heading">Folders on this machine</h5>
      {shown.folders.length === 0 ? (
        <p className="settings-panel__muted">None. A task can ask for one; read-write folders send their changes back for your approval.</p>
      ) : (
        <ul className="settings-panel__list">
          {shown.folders.map((f) => (
            <li key={f.path} className="settings-panel__row">
              <code>{f.path}</code>
              {f.mode === 'rw' ? <Badge tone="warning">read-write</Badge> : <Badge>read-only</Badge>}
              <span className="settings-panel__muted">in tasks at {f.sandboxPath}</span>
              <Button size="sm" aria-label={`Remove ${f.path}`} onClick={() => void act('folder', () => api.removeFolder(project, f.path))}>
                Remove
              </Button>
            </li>
          ))}
        </ul>
      )}
      <PathForm label="Folder path" button="Add folder" pickTitle={`A folder for ${project}'s tasks`}
        check={(path) => check_host_folder(path, 'lend', own)}
        onAdd={(path) => act('folder', () => api.addFolder(project, { path, mode }))}>
        <span className="settings-panel__field">
          <label htmlFor={modeId}>Access</label>
          <select id={modeId} value={mode} onChange={(e) => setMode(e.target.value === 'rw' ? 'rw' : 'ro')}>
            <option value="ro">Read-only</option>
            <option value="rw">Read-write (changes need approval)</option>
          </select>
        </span>
      </PathForm>
      <PanelError error={busy.error ?? trust.error ?? activity.error} />
    </li>
  );
}

// Filled in by the business screens' approval level once they export it.
const ApprovalLevelSlot = (project: string) => (
  <p className="settings-panel__muted">Business approval level of {project}: not available in this version yet.</p>
);

export function AccessPanel({ approvalLevel }: { approvalLevel?: (project: string) => ReactNode }) {
  const api = useApi();
  const has = useOffers();
  const read = usePanelRead<{ projects: ProjectAccess[] }>(() => api.getAccess());
  const [asking, setAsking] = useState<Asking | null>(null);
  const withTrust = has('getTrust') && has('undoHostActivity');
  return (
    <div className="settings-stack">
      <p className="settings-panel__muted">
        Tasks run in a sandbox that reaches nothing by default. Here you choose, per project, where its work is pushed, which sites its tasks may read and which folders on this
        machine they may use. Your home folder, credential folders (such as .ssh) and Vantrel’s own folder are always refused.
      </p>
      <ReadState read={read} things="project access" />
      {read.data && read.data.projects.length === 0 && <p className="settings-panel__muted">No projects yet.</p>}
      {read.data && read.data.projects.length > 0 && (
        <ul className="settings-panel__list" aria-label="Projects">
          {read.data.projects.map((p) => (
            <ProjectCard key={p.repo} access={p} ask={setAsking} withTrust={withTrust} approvalLevel={approvalLevel} />
          ))}
        </ul>
      )}
      {asking && (
        <ConfirmDialog
          title={asking.title}
          message={asking.message}
          confirmLabel={asking.confirmLabel}
          onCancel={() => setAsking(null)}
          onConfirm={() => {
            const run = asking.run;
            setAsking(null);
            void run();
          }}
        />
      )}
    </div>
  );
}
