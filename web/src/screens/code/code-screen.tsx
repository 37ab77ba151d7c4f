import './code.css';
import '../../conversation/renderers/renderers.css';

import { useStoreSelector } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { EmptyState } from '../../ui';
import { CodeFile } from './code-file';
import { FileTree } from './file-tree';
import { ErrorLine } from '../../ui/error-line';

/** Where the code browser stands: the repo, the file and the line, all from the route. */
export interface CodePlace {
  repo: string | null;
  path: string | null;
  line: number | null;
}

export interface CodeScreenProps {
  route: CodePlace & { taskId?: string | null };
  navigate: (place: CodePlace) => void;
  href: (place: CodePlace) => string;
}

/** The route's repo, else the open task's when it is known, else the first. */
export function chosen_repo(routeRepo: string | null, taskRepo: string | null, repos: readonly string[]): string | null {
  if (routeRepo) return routeRepo;
  if (taskRepo && repos.includes(taskRepo)) return taskRepo;
  return repos[0] ?? null;
}

function RepoFiles({ repo, path, line, navigate, href }: { repo: string; path: string | null; line: number | null } & Pick<CodeScreenProps, 'navigate' | 'href'>) {
  const files = useKeyedQuery(`files\n${repo}`, async (store) => ({ repo, ...(await store.api.listRepoFiles(repo)) }));
  const held = files.data && files.data.repo === repo ? files.data : null;

  let listing;
  if (held) {
    listing = (
      <>
        {files.loading && <p className="code-screen__note">Updating files</p>}
        {files.error && !files.loading && <ErrorLine error={`Could not list files: ${files.error}`} className="code-screen__note" />}
        {held.truncated && (
          <p className="code-screen__note">Showing the first {held.files.length.toLocaleString('en')} files.</p>
        )}
        <FileTree repo={repo} files={held.files} selected={path} onOpen={(p) => navigate({ repo, path: p, line: null })} />
      </>
    );
  } else if (files.error && !files.loading) {
    listing = (
      <ErrorLine error={`Could not list files: ${files.error}`} className="code-screen__note" />
    );
  } else {
    listing = <p className="code-screen__note">Loading files</p>;
  }

  return (
    <div className="code-screen__body">
      <nav className="code-screen__tree" aria-label="Repository files">
        {listing}
      </nav>
      <div className="code-screen__file">
        {path ? (
          <CodeFile
            key={`${repo}\n${path}`}
            repo={repo}
            path={path}
            line={line}
            onSelectLine={(n) => navigate({ repo, path, line: n })}
            lineHref={(n) => href({ repo, path, line: n })}
          />
        ) : (
          <EmptyState
            title="Pick a file"
            body="Choose a file in the tree, or type part of its path in the filter and press Enter."
          />
        )}
      </div>
    </div>
  );
}

export function CodeScreen({ route, navigate, href }: CodeScreenProps) {
  const repos = useStoreSelector((s) => s.repos);
  const taskRepo = useStoreSelector((s) => (route.taskId ? s.tasks.find((t) => t.id === route.taskId)?.repo ?? null : null));
  const repo = chosen_repo(route.repo, taskRepo, repos);
  const choices = repo && !repos.includes(repo) ? [...repos, repo] : repos;

  return (
    <section className="code-screen" aria-label="Code">
      <header className="code-screen__head" data-vantrel-perch="header">
        <h1 className="code-screen__title">Code</h1>
        {repo && (
          <label className="code-screen__repo">
            <span>Repository</span>
            <select
              className="code-input"
              aria-label="Repository"
              value={repo}
              onChange={(e) => navigate({ repo: e.target.value, path: null, line: null })}
            >
              {choices.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
        )}
      </header>
      {repo ? (
        <RepoFiles key={repo} repo={repo} path={route.repo ? route.path : null} line={route.line} navigate={navigate} href={href} />
      ) : (
        <EmptyState
          title="No repos yet"
          body="Add a repo to config.toml and restart the Supervisor to browse its files here."
        />
      )}
    </section>
  );
}
