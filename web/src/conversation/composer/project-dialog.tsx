import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import type { FolderInspection, ProjectJob, ProjectOptions } from '../../api/records/access';
import { shell_pick_folder } from '../../desktop/pick-folder';
import { shell_info } from '../../desktop/shell';
import { error_message } from '../../store/hooks';
import type { VantrelStore } from '../../store/store';
import { Button } from '../../ui';
import { trap_tab, useFocusReturn } from '../../ui/confirm-dialog';
import { path_platform } from './keys';
import { REPO_KEY, write_json } from './prompt-text';
import { LOCAL_TEXT } from '../../store/local-storage';
import { ErrorLine } from '../../ui/error-line';

export type ProjectKind = 'open' | 'new' | 'clone';

export const PROJECT_OPERATIONS = ['inspectFolder', 'openFolder', 'createProject'] as const;

export function has_project_dialogs(store: VantrelStore): boolean {
  return PROJECT_OPERATIONS.every((name) => store.offers(name));
}

interface Added {
  name: string;
  path: string;
  initialized: boolean;
  committed: boolean;
  alreadyAdded: boolean;
  note?: string | null;
  clone?: boolean;
}

export function added_text(a: Added): string {
  if (a.alreadyAdded) return `This folder is already in Vantrel as ${a.name}.`;
  let out = `Added ${a.name}`;
  if (a.initialized) out += ', with a new git repository';
  if (a.committed) out += ' and a first commit';
  out += '.';
  if (a.note) return `${out} ${a.note}`;
  return a.clone
    ? `${out} Tasks work on their own copy; you approve before anything is merged.`
    : `${out} It has no git host: work is delivered as a branch and merged into your branch locally, after you approve.`;
}

const NAME_PATTERN = '[A-Za-z0-9_.\\-]+';
const TITLES: Record<ProjectKind, string> = { open: 'Open folder', new: 'New project', clone: 'Clone a project' };
const path_example = () =>
  ({ mac: '/Users/you/code/web', windows: 'C:\\Users\\you\\code\\web', linux: '/home/you/code/web' })[path_platform()];

export interface ProjectDialogProps {
  kind: ProjectKind;
  store: VantrelStore;
  onClose: () => void;
  /** a project was added; a dialog for one message hands its name over */
  onAdded?: (name: string) => void;
  onStartChat?: (name: string) => void;
  forMessage?: boolean;
}

function Verdict({ found, onInspect }: { found: FolderInspection; onInspect: (path: string) => void }) {
  if (found.gitMissing) return <ErrorLine error={found.gitMissing} className="composer__error" />;
  if (!found.exists) return <p className="project-dialog__verdict">There is no folder there.</p>;
  if (!found.isDirectory) return <p className="project-dialog__verdict">That is a file; choose a folder.</p>;
  if (found.addedAs) return <p className="project-dialog__verdict">{`Already in Vantrel as ${found.addedAs}.`}</p>;
  if (found.git === 'inside_repo' && found.repoRoot) {
    return (
      <div className="project-dialog__verdict">
        <p>{`This folder is inside the git repository at ${found.repoRoot}. Vantrel works on whole repositories.`}</p>
        <Button size="sm" onClick={() => onInspect(found.repoRoot!)}>Open that one instead</Button>
      </div>
    );
  }
  let text: string;
  if (found.git === 'none') {
    text = found.empty
      ? 'This folder is not a git repository yet. Vantrel can set one up here (git init) with an empty first commit, so tasks have something to branch from.'
      : 'This folder is not a git repository yet. Vantrel can set one up here (git init) and commit what is in it as the first commit; files a .gitignore leaves out stay out.';
  } else if (found.hasCommits) {
    text = `A git repository${found.branch ? ` on ${found.branch}` : ''}. Tasks work on their own copy; you approve before anything is merged into it.`;
  } else text = 'This repository has no commits yet. Vantrel can commit what is in it, so tasks have something to branch from.';
  let push: ReactNode = null;
  if (found.push) {
    push = (
      <p>
        {`Pushes to ${found.push.remote} (${found.push.url}) after your approval, with your own git sign-in.`}
        {found.push.github && (
          <>
            {' It is on GitHub: you can '}
            <a href="#/settings/git">connect GitHub in Settings › Connections</a>
            {' to get pull requests instead.'}
          </>
        )}
      </p>
    );
  } else if (found.remotes.length > 0) {
    push = (
      <p>{`It has ${found.remotes.length === 1 ? 'a remote' : 'remotes'} (${found.remotes.join(', ')}). Vantrel delivers locally until the repo is connected to a git host in Settings › Git & repos.`}</p>
    );
  }
  return (
    <div className="project-dialog__verdict">
      <p>{text}</p>
      {push}
    </div>
  );
}

export function ProjectDialog({ kind, store, onClose, onAdded, onStartChat, forMessage = false }: ProjectDialogProps) {
  useFocusReturn();
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [added, setAdded] = useState<Added | null>(null);
  const inShell = shell_info() !== null;

  // open
  const [path, setPath] = useState('');
  const [found, setFound] = useState<FolderInspection | null>(null);
  const [name, setName] = useState('');
  // new
  const [parent, setParent] = useState('');
  const [folder, setFolder] = useState('');
  const [readme, setReadme] = useState(true);
  const [gitignore, setGitignore] = useState(true);
  // clone
  const [options, setOptions] = useState<ProjectOptions | null>(null);
  const [from, setFrom] = useState<string>('url');
  const [url, setUrl] = useState('');
  const [hosted, setHosted] = useState<{ remote: string; addedAs: string | null }[] | null>(null);
  const [remote, setRemote] = useState('');
  const [job, setJob] = useState<ProjectJob | null>(null);

  const run = async <T,>(label: string, call: () => Promise<T>): Promise<T | null> => {
    setBusy(label);
    setError(null);
    try {
      return await call();
    } catch (e) {
      setError(error_message(e));
      return null;
    } finally {
      setBusy(null);
    }
  };

  const finish = (a: Added) => {
    setAdded(a);
    onAdded?.(a.name);
  };

  const inspect = async (at: string) => {
    const reply = await run('Looking at the folder…', () => store.api.inspectFolder({ path: at }));
    if (!reply) return;
    setFound(reply);
    setPath(reply.path);
    setName(reply.addedAs ?? reply.suggestedName);
  };

  // Back from the shell's picker the keyboard was on nothing (the button it was on was disabled while
  // the folder was read): the name, else the action, takes it, unless the user put it outside the dialog.
  const after_pick = () =>
    requestAnimationFrame(() => {
      const held = document.activeElement;
      if (held && held !== document.body && held.isConnected && !box.current?.contains(held)) return;
      box.current?.querySelector<HTMLElement>('input:not([disabled]), button[type="submit"]:not([disabled])')?.focus();
    });
  const pickedOnce = useRef(false);
  useEffect(() => {
    if (kind === 'open' && inShell && !pickedOnce.current) {
      pickedOnce.current = true;
      void shell_pick_folder('Open folder').then(
        (picked) => {
          if (picked) void inspect(picked).then(after_pick);
          else if (picked === null) onClose();
        },
        (e: unknown) => setError(error_message(e)),
      );
    }
    if (kind === 'clone') {
      void run('Asking…', () => store.api.projectOptions()).then((o) => o && setOptions(o));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- run once when the dialog opens, for the kind it opened as
  }, []);

  useEffect(() => {
    const first = box.current?.querySelector<HTMLElement>('input, select, textarea, button:not([disabled])');
    first?.focus();
  }, [added]);

  // Polls a running clone every second; a failed poll stops and shows its error.
  useEffect(() => {
    if (!job || job.state !== 'running') return;
    const timer = setTimeout(() => {
      store.api.projectJob(job.id).then(
        (next: ProjectJob) => {
          setJob(next);
          if (next.state === 'done' && next.project) finish({ ...next.project, note: next.note, clone: true });
        },
        (e: unknown) => {
          setError(error_message(e));
          setJob(null);
        },
      );
    }, 1_000);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one poll per job; store and finish stand for the dialog
  }, [job]);

  useEffect(() => {
    if (from === 'url' || from === '') return;
    setHosted(null);
    void store.api.hostedRepos(from).then(
      (r: { repos: { remote: string; addedAs: string | null }[] }) => setHosted(r.repos),
      (e: unknown) => setError(error_message(e)),
    );
  }, [from, store]);

  const working = busy !== null || job?.state === 'running';
  const close = () => {
    if (!working) onClose();
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (box.current) trap_tab(e, box.current);
  };

  const taken = found !== null && found.nameTaken && name === found.suggestedName && !found.addedAs;
  const canAdd = found && found.exists && found.isDirectory && !found.addedAs && !found.gitMissing && found.git !== 'inside_repo';
  const action = found?.git === 'none' ? 'Set up git and add' : found && !found.hasCommits ? 'Commit and add' : 'Add project';

  const submitOpen = async (e: FormEvent) => {
    e.preventDefault();
    if (!found || found.path !== path) return void inspect(path);
    const init = found.git === 'none' || !found.hasCommits;
    const reply = await run('Adding…', () => store.api.openFolder({ path, ...(name ? { name } : {}), init }));
    if (reply) finish(reply);
  };
  const submitNew = async (e: FormEvent) => {
    e.preventDefault();
    const reply = await run('Creating…', () =>
      store.api.createProject({ parent, folder, ...(name ? { name } : {}), readme, gitignore }),
    );
    if (reply) finish(reply);
  };
  const submitClone = async (e: FormEvent) => {
    e.preventDefault();
    const named = name ? { name } : {};
    const body =
      from === 'url'
        ? { source: 'url' as const, url, ...named }
        : { source: 'host' as const, host: from as 'github' | 'gitlab', remote, ...named };
    const reply = await run('Cloning…', () => store.api.startProject(body));
    if (!reply) return;
    setJob(reply);
    if (reply.state === 'done' && reply.project) finish({ ...reply.project, note: reply.note, clone: true });
    if (reply.state === 'failed') setError(reply.error ?? 'The clone failed.');
  };
  useEffect(() => {
    if (job?.state === 'failed') setError(job.error ?? 'The clone failed.');
  }, [job]);

  const startChat = (n: string) => {
    write_json(LOCAL_TEXT, REPO_KEY, n);
    onClose();
    void store.refreshRepos().catch(() => {}).then(() => onStartChat?.(n));
  };

  const nameField = (placeholder?: string) => (
    <label className="project-dialog__field">
      <span>Name in Vantrel</span>
      <input value={name} onChange={(e) => setName(e.target.value)} pattern={NAME_PATTERN} placeholder={placeholder}
        required={kind === 'open'} aria-invalid={taken || undefined} />
    </label>
  );

  let body: ReactNode;
  if (added) {
    body = (
      <div className="project-dialog__result" role="status">
        <p>{added_text(added)}</p>
        <p className="project-dialog__path">{added.path}</p>
        <div className="project-dialog__actions">
          <Button onClick={onClose}>Close</Button>
          <Button variant="primary" onClick={() => startChat(added.name)}>
            {forMessage ? `Use ${added.name} for this message` : `Start a chat in ${added.name}`}
          </Button>
        </div>
      </div>
    );
  } else if (kind === 'open') {
    body = (
      <form onSubmit={(e) => void submitOpen(e)}>
        {!inShell && (
          <label className="project-dialog__field">
            <span>Folder by path</span>
            <input value={path} onChange={(e) => setPath(e.target.value)} placeholder={path_example()} required />
          </label>
        )}
        {found && inShell && <p className="project-dialog__path">{found.path}</p>}
        {found && <Verdict found={found} onInspect={(p) => void inspect(p)} />}
        {found && canAdd && nameField()}
        {taken && <ErrorLine error={`Another repo is already called ${name}; choose a different name.`} className="composer__error" />}
        <div className="project-dialog__actions">
          <Button onClick={close} disabled={working}>Cancel</Button>
          {(!found || found.path !== path) && !inShell && (
            <Button type="submit" variant="primary" disabled={working || path.trim() === ''}>Open folder</Button>
          )}
          {found && found.path === path && canAdd && (
            <Button type="submit" variant="primary" disabled={working || taken || name === ''}>{action}</Button>
          )}
        </div>
      </form>
    );
  } else if (kind === 'new') {
    body = (
      <form onSubmit={(e) => void submitNew(e)}>
        <label className="project-dialog__field">
          <span>Create it in</span>
          <span className="project-dialog__row">
            <input value={parent} onChange={(e) => setParent(e.target.value)} placeholder="A folder on this computer" required />
            {inShell && (
              <Button size="sm" disabled={working}
                onClick={() => void shell_pick_folder('Choose where the new project goes').then((p) => p && setParent(p))}>
                Choose…
              </Button>
            )}
          </span>
        </label>
        <label className="project-dialog__field">
          <span>Folder name</span>
          <input value={folder} onChange={(e) => setFolder(e.target.value)} required />
        </label>
        {nameField('the folder name')}
        <label className="project-dialog__check">
          <input type="checkbox" checked={readme} onChange={(e) => setReadme(e.target.checked)} /> Start with a README
        </label>
        <label className="project-dialog__check">
          <input type="checkbox" checked={gitignore} onChange={(e) => setGitignore(e.target.checked)} /> Start with a .gitignore
          (dependencies, build output, .env files)
        </label>
        <p className="project-dialog__help">Vantrel makes the folder, runs git init and the first commit. No GitHub needed.</p>
        <div className="project-dialog__actions">
          <Button onClick={close} disabled={working}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={working}>Create project</Button>
        </div>
      </form>
    );
  } else {
    const hosts = options?.hosts ?? [];
    body = (
      <form onSubmit={(e) => void submitClone(e)}>
        {hosts.length > 0 && (
          <label className="project-dialog__field">
            <span>From</span>
            <select value={from} onChange={(e) => setFrom(e.target.value)}>
              <option value="url">An address</option>
              {hosts.map((h) => (
                <option key={h} value={h}>{h === 'github' ? 'GitHub' : 'GitLab'}</option>
              ))}
            </select>
          </label>
        )}
        {from === 'url' ? (
          <label className="project-dialog__field">
            <span>Address</span>
            <input value={url} onChange={(e) => setUrl(e.target.value)} placeholder="https://github.com/owner/repo.git" required />
          </label>
        ) : (
          <label className="project-dialog__field">
            <span>Repository</span>
            <select value={remote} onChange={(e) => setRemote(e.target.value)} required>
              <option value="">{hosted ? 'Choose…' : 'Asking…'}</option>
              {(hosted ?? []).map((r) => (
                <option key={r.remote} value={r.remote} disabled={r.addedAs !== null}>
                  {r.addedAs ? `${r.remote} (added as ${r.addedAs})` : r.remote}
                </option>
              ))}
            </select>
          </label>
        )}
        {nameField('its own name')}
        {options && (
          <p className="project-dialog__help">
            {'It goes in '}
            {options.folder}
            {' ('}
            <code>[projects] folder</code>
            {' in config.toml).'}
          </p>
        )}
        {job?.state === 'running' && (
          <p role="status" className="project-dialog__progress">{`${job.stage}${job.percent !== null ? ` ${job.percent}%` : ''}`}</p>
        )}
        <div className="project-dialog__actions">
          <Button onClick={close} disabled={working}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={working}>{job?.state === 'running' ? 'Cloning…' : 'Clone'}</Button>
        </div>
      </form>
    );
  }

  return createPortal(
    <div className="v-dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div ref={box} className="v-dialog project-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1} onKeyDown={onKeyDown}>
        <h2 id={titleId} className="v-dialog__title">{TITLES[kind]}</h2>
        {body}
        {busy && <p role="status" className="project-dialog__busy">{busy}</p>}
        <ErrorLine error={error} className="composer__error" />
      </div>
    </div>,
    document.body,
  );
}
