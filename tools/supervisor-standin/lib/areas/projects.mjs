// Projects and access: each project's push rule, sites and lent folders, its
// trust level, the host broker's activity (with changes that can be undone)
// and project jobs that move on with each read.
import { fail } from './fail.mjs';

const JOB_STAGES = ['Creating the folder', 'Cloning', 'Making the first commit', 'Done'];

function access(repo) {
  return { repo, push: { rule: 'ask', projectRule: null, what: 'branch', remote: null, hosted: false }, sites: [], configuredSites: [], folders: [] };
}

function trust(repo) {
  return { repo, level: 'sandbox', projectSetting: false, folders: [], autonomous: false, lent: [], browser: 'off' };
}

function seed(world, kind) {
  const repos = kind === 'empty' ? [] : ['web', 'api', 'docs'];
  const at = world.now();
  const d = { access: {}, trust: {}, activity: [], jobs: [] };
  for (const repo of repos) {
    d.access[repo] = access(repo);
    d.trust[repo] = trust(repo);
  }
  if (repos.length === 0) return d;
  d.access.web.sites = ['registry.npmjs.org'];
  d.access.web.folders = [{ name: 'assets', path: '/home/owner/assets', mode: 'ro', addedAt: at, sandboxPath: '/mnt/assets' }];
  d.trust.web = { ...d.trust.web, level: 'trusted_folders', folders: ['/home/owner/assets'] };
  d.activity = [
    { id: 'host-1', at, repo: 'web', taskId: null, op: 'write', subject: '/home/owner/assets/logo.svg', folder: '/home/owner/assets',
      outcome: 'snapshot', by: 'agent', reason: 'Resized the logo', snapshot: 'snap-1', exitCode: null, undoneAt: null },
    { id: 'host-2', at, repo: 'web', taskId: null, op: 'read', subject: '/home/owner/assets', folder: '/home/owner/assets',
      outcome: 'ran', by: 'agent', reason: 'Listed the assets', snapshot: null, exitCode: null, undoneAt: null },
  ];
  return d;
}

// What inspecting a folder finds, by its path (the demo's fixed folders), else a plain folder.
const GITHUB = { remote: 'origin', url: 'https://github.com/owner/shop.git', github: 'owner/shop' };
const FOLDERS = {
  '/home/owner/missing': { exists: false, isDirectory: false },
  '/home/owner/notes.txt': { isDirectory: false },
  '/home/owner/code/web': { git: 'repo', hasCommits: true, branch: 'main', addedAs: 'web' },
  '/home/owner/code/shop': { git: 'repo', hasCommits: true, branch: 'main', remotes: ['origin'], push: GITHUB },
  '/home/owner/code/shop/src': { git: 'inside_repo', repoRoot: '/home/owner/code/shop' },
  '/home/owner/code/tools': { git: 'repo', hasCommits: true, branch: 'dev', remotes: ['upstream', 'mirror'] },
  '/home/owner/code/fresh': { git: 'repo', hasCommits: false },
  '/home/owner/empty': { git: 'none', empty: true },
  '/home/owner/drafts': { git: 'none' },
  '/home/owner/code/api': { git: 'repo', hasCommits: true, branch: 'main', suggestedName: 'api', nameTaken: true },
};

function inspection(path, repos) {
  const clean = path.replace(/\/+$/, '') || '/';
  const own = FOLDERS[clean] ?? {};
  const base = clean.split('/').filter(Boolean).pop() ?? 'folder';
  const suggestedName = own.suggestedName ?? base.replace(/[^A-Za-z0-9_.-]/g, '-');
  return {
    path: clean, exists: true, isDirectory: true, empty: false, git: 'none', repoRoot: null, hasCommits: false, branch: null,
    remotes: [], push: null, suggestedName, nameTaken: repos.includes(suggestedName), addedAs: null, gitAvailable: true, gitMissing: null,
    ...own,
  };
}

function handlers({ world, data, emit, now }) {
  const d = () => data('projects');
  const accessOf = (repo) => (d().access[repo] ??= access(repo));
  const trustOf = (repo) => (d().trust[repo] ??= trust(repo));
  const known = (repo) => {
    if (!world.data.repos.includes(repo)) throw fail.missing('repo', repo);
    return repo;
  };
  const accessChanged = (area, outcome, repo) => emit('access.changed', { area, outcome, repo, by: 'owner' });
  const change = (area, repo, edit) => {
    const target = area === 'trust' ? trustOf(known(repo)) : accessOf(known(repo));
    edit(target);
    world.changed();
    accessChanged(area === 'trust' ? 'trust' : area, 'granted', repo);
    return target;
  };
  const advance = (job) => {
    if (job.state !== 'running') return job;
    job.stageIndex += 1;
    if (job.failAt !== undefined && job.stageIndex >= job.failAt) {
      Object.assign(job, { state: 'failed', error: 'Could not clone: the repository was not found, or this sign-in cannot read it.' });
      world.changed();
      return job;
    }
    job.stage = JOB_STAGES[Math.min(job.stageIndex, JOB_STAGES.length - 1)];
    job.percent = Math.min(100, Math.round((100 * job.stageIndex) / (JOB_STAGES.length - 1)));
    if (job.stageIndex >= JOB_STAGES.length - 1) {
      job.state = 'done';
      job.project = { name: job.name, path: `/home/owner/projects/${job.name}`, initialized: false, committed: false, alreadyAdded: false, appended: true };
      if (job.source === 'host') job.note = 'Pull requests go to GitHub once you approve the work.';
      if (!world.data.repos.includes(job.name)) world.data.repos.push(job.name);
    }
    world.changed();
    return job;
  };
  const reply = ({ stageIndex: _i, failAt: _f, ...job }) => job;
  const add = (name) => {
    if (!world.data.repos.includes(name)) world.data.repos.push(name);
    accessOf(name);
    trustOf(name);
    world.changed();
  };
  return {
    getAccess: () => ({ projects: world.data.repos.map(accessOf), browse: { available: false } }),
    setPushRule: ({ params, body }) => change('push', params.name, (a) => {
      if (body.rule !== undefined) a.push.rule = body.rule;
      if (body.what) a.push.what = body.what;
    }),
    addSite: ({ params, body }) => change('web', params.name, (a) => { a.sites = [...new Set([...a.sites, body.host])]; }),
    removeSite: ({ params, body }) => change('web', params.name, (a) => { a.sites = a.sites.filter((s) => s !== body.host); }),
    addFolder: ({ params, body }) => change('folder', params.name, (a) => {
      a.folders = [...a.folders.filter((f) => f.path !== body.path), { name: body.path.split('/').filter(Boolean).pop() ?? body.path,
        path: body.path, mode: body.mode ?? 'ro', addedAt: now(), sandboxPath: `/mnt/${a.folders.length + 1}` }];
    }),
    removeFolder: ({ params, body }) => change('folder', params.name, (a) => { a.folders = a.folders.filter((f) => f.path !== body.path); }),
    getTrust: ({ params }) => trustOf(known(params.name)),
    setTrust: ({ params, body }) => change('trust', params.name, (t) => {
      if (body.level !== undefined) t.level = body.level ?? 'sandbox';
      if (body.folders) t.folders = body.folders;
    }),
    lendTool: ({ params, body }) => change('trust', params.name, (t) => {
      t.lent = [...t.lent.filter((l) => l.path !== body.path), { name: body.path.split('/').pop(), path: body.path, addedAt: now(), sandboxPath: `/opt/lent/${t.lent.length + 1}` }];
    }),
    unlendTool: ({ params, body }) => change('trust', params.name, (t) => { t.lent = t.lent.filter((l) => l.path !== body.path); }),
    hostActivity: ({ params }) => ({ repo: known(params.name), entries: d().activity.filter((e) => e.repo === params.name) }),
    undoHostActivity: ({ params }) => {
      const entry = d().activity.find((e) => e.id === params.id);
      if (!entry) throw fail.missing('host activity', params.id);
      if (!entry.snapshot || entry.undoneAt) throw fail.conflict('Nothing to undo for this entry');
      entry.undoneAt = now();
      const undo = { ...entry, id: world.nextId('host'), at: now(), op: 'undo', outcome: 'undo', by: 'owner', reason: `Undid: ${entry.reason}`,
        snapshot: world.nextId('snap'), undoneAt: null };
      d().activity.unshift(undo);
      world.changed();
      accessChanged('host', 'granted', entry.repo);
      return { undo, restored: [entry.subject], removed: [] };
    },
    inspectFolder: ({ body }) => inspection(body.path, world.data.repos),
    openFolder: ({ body }) => {
      const found = inspection(body.path, world.data.repos);
      if (!found.exists || !found.isDirectory) throw fail.conflict('There is no folder there.');
      if (found.addedAs) return { name: found.addedAs, path: found.path, initialized: false, committed: false, alreadyAdded: true, appended: false };
      const name = body.name ?? found.suggestedName;
      add(name);
      const init = Boolean(body.init);
      return { name, path: found.path, initialized: init && found.git === 'none', committed: init && !found.hasCommits, alreadyAdded: false, appended: true };
    },
    createProject: ({ body }) => {
      const name = body.name ?? body.folder;
      add(name);
      return { name, path: `${body.parent.replace(/\/+$/, '')}/${body.folder}`, initialized: true, committed: true, alreadyAdded: false, appended: true };
    },
    projectOptions: () => ({ folder: '/home/owner/projects', gitAvailable: true, gitMissing: null,
      hosts: world.data.repos.length > 0 ? ['github'] : [] }),
    hostedRepos: ({ params }) => ({
      repos: params.host === 'github'
        ? [{ remote: 'owner/web', addedAs: world.data.repos.includes('web') ? 'web' : null }, { remote: 'owner/blog', addedAs: null }, { remote: 'owner/infra', addedAs: null }]
        : [],
    }),
    startProject: ({ body }) => {
      const name = body.name ?? (body.url ?? body.remote ?? 'project').split('/').pop().replace(/\.git$/, '');
      const job = { id: world.nextId('job'), name, source: body.source, state: 'running', stage: JOB_STAGES[0], stageIndex: 0, percent: 0,
        error: null, note: null, project: null, ...(/fail|missing/.test(body.url ?? body.remote ?? '') ? { failAt: 2 } : {}) };
      d().jobs.unshift(job);
      world.changed();
      return reply(job);
    },
    projectJob: ({ params }) => {
      const job = d().jobs.find((j) => j.id === params.id);
      if (!job) throw fail.missing('project job', params.id);
      return reply(advance(job));
    },
  };
}

export default { name: 'projects', seed, handlers };
