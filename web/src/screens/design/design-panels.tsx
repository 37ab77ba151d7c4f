import { useState, type FormEvent, type KeyboardEvent } from 'react';
import type { DesignComment, DesignTarget, DesignVersion } from '../../api/records/designs';
import { artifact_file, save_task_file } from '../../desktop/task-files';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button } from '../../ui';
import { ArtifactImage } from './artifact-image';
import { check_summary, plural, slug, target_text, version_title } from './design-rules';
import type { WorkspaceContext } from './design-workspace';
import { open_task } from './nav';
import { ErrorLine } from '../../ui/error-line';

const local_time = (iso: string) => new Date(iso).toLocaleString();

function shownVersion(ctx: WorkspaceContext): DesignVersion | null {
  return ctx.detail.versions.find((v) => v.number === ctx.shown) ?? null;
}

export function ChatPanel({ ctx, picked, clearPicked }: { ctx: WorkspaceContext; picked: DesignTarget | null; clearPicked: () => void }) {
  const store = useVantrelStore();
  const [text, setText] = useState('');
  const id = ctx.detail.design.id;
  const blank = text.trim() === '';

  const change = async (event?: FormEvent) => {
    event?.preventDefault();
    if (blank || ctx.working) return;
    const ok = await ctx.act(async () => {
      await store.api.editDesign(id, { instruction: text, ...(picked ? { target: picked } : {}) });
    });
    if (ok) {
      setText('');
      clearPicked();
    }
  };
  const pin = async () => {
    if (blank) return;
    const ok = await ctx.act(async () => {
      await store.api.addDesignComment(id, {
        text,
        target: picked,
        ...(ctx.shown !== null ? { version: ctx.shown } : {}),
      });
      return 'Comment pinned';
    });
    if (ok) {
      setText('');
      clearPicked();
    }
  };
  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void change();
    }
  };
  const asked = [...ctx.detail.versions].sort((a, b) => b.number - a.number);

  return (
    <div className="design-panel">
      <form className="design-chat" onSubmit={(e) => void change(e)}>
        {picked && (
          <p className="design-chat__picked">
            <span>{`On ${target_text(picked)}`}</span>
            <Button size="sm" variant="ghost" aria-label="Clear the picked element" onClick={clearPicked}>×</Button>
          </p>
        )}
        <textarea
          aria-label="What to change"
          rows={3}
          value={text}
          placeholder={picked ? 'Make this bigger, change its colour, rewrite it…' : 'Describe a change, or point at an element first'}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKey}
        />
        <div className="design-row">
          <Button size="sm" disabled={blank} onClick={() => void pin()}>Pin as comment</Button>
          <Button type="submit" variant="primary" disabled={blank || ctx.working}>
            {ctx.working ? 'Working…' : 'Change it'}
          </Button>
        </div>
      </form>
      <h2 className="design-panel__heading">What was asked</h2>
      <ol className="design-asked" aria-label="What was asked">
        {asked.map((v) => (
          <li key={v.number}>
            <strong>{version_title(v)}</strong>
            {v.target && <span>{`On ${target_text(v.target)}`}</span>}
            {v.note && <span>{v.note}</span>}
            {v.critique && (
              <section aria-label={`Critique of v${v.number}`} className="design-asked__critique">
                <h3>Critique</h3>
                <p>{v.critique}</p>
              </section>
            )}
            <span className="design-muted">{`${v.model ?? 'no model'} · ${local_time(v.createdAt)}`}</span>
          </li>
        ))}
      </ol>
    </div>
  );
}

export function CommentsPanel({ ctx, ordered, numbers }: { ctx: WorkspaceContext; ordered: readonly DesignComment[]; numbers: ReadonlyMap<string, number> }) {
  const store = useVantrelStore();
  const id = ctx.detail.design.id;
  const openCount = ordered.filter((c) => !c.resolved).length;
  return (
    <div className="design-panel">
      <div className="design-row">
        <span>{plural(openCount, 'open comment')}</span>
        <Button
          size="sm"
          variant="primary"
          disabled={openCount === 0 || ctx.working}
          onClick={() => void ctx.act(async () => void (await store.api.applyDesignComments(id)))}
        >
          Apply open comments
        </Button>
      </div>
      {ordered.length === 0 ? (
        <p className="design-muted">Point at an element and pin a comment; apply them together as one new version.</p>
      ) : (
        <ol className="design-comments" aria-label="Comments">
          {ordered.map((c) => {
            const n = numbers.get(c.id);
            return (
              <li key={c.id} className="design-comment">
                <div className="design-row">
                  {!c.resolved && n !== undefined && <span className="design-pin" aria-label={`Pin ${n}`}>{n}</span>}
                  <strong>{c.author}</strong>
                  <span className="design-muted">{`on v${c.version}`}</span>
                  {c.resolved && <Badge tone="success">{c.resolvedIn !== null ? `resolved in v${c.resolvedIn}` : 'resolved'}</Badge>}
                </div>
                <p className="design-comment__text">{c.text}</p>
                {c.target && <p className="design-muted">{target_text(c.target)}</p>}
                <div className="design-row">
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() => void ctx.act(async () => void (await store.api.updateDesignComment(id, c.id, { resolved: !c.resolved })))}
                  >
                    {c.resolved ? 'Reopen' : 'Resolve'}
                  </Button>
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() => void ctx.act(async () => void (await store.api.deleteDesignComment(id, c.id)))}
                  >
                    Delete
                  </Button>
                </div>
              </li>
            );
          })}
        </ol>
      )}
    </div>
  );
}

interface Comparison {
  a: DesignVersion;
  b: DesignVersion;
  size: string;
  ratio: number | null;
  diff: string | null;
}

export function VersionsPanel({ ctx }: { ctx: WorkspaceContext }) {
  const store = useVantrelStore();
  const { design, versions } = ctx.detail;
  const [comparison, setComparison] = useState<Comparison | null>(null);
  const [compareError, setCompareError] = useState<string | null>(null);
  const newest = [...versions].sort((a, b) => b.number - a.number);

  const compare = async (a: DesignVersion) => {
    const b = shownVersion(ctx);
    if (!b) return;
    setCompareError(null);
    setComparison(null);
    const sized = a.shots.some((s) => s.size === ctx.size.name);
    try {
      const r = await store.api.compareDesign(design.id, { a: a.number, b: b.number, ...(sized ? { size: ctx.size.name } : {}) });
      setComparison({ a, b, size: r.size, ratio: r.ratio, diff: r.diffArtifactId });
    } catch (e) {
      setCompareError(error_message(e));
    }
  };
  const revert = (v: DesignVersion) =>
    void ctx.act(async () => {
      await store.api.revertDesign(design.id, v.number);
      ctx.setShown(null);
      return `Reverted to v${v.number} as a new version`;
    });

  return (
    <div className="design-panel">
      <ErrorLine error={compareError} className="design-error" />
      {comparison && <ComparisonView c={comparison} selected={ctx.size.name} />}
      <ol className="design-versions" aria-label="Versions">
        {newest.map((v) => {
          const isShown = v.number === ctx.shown;
          const isCurrent = v.number === design.current;
          const summary = check_summary(v.checks);
          return (
            <li key={v.number} className={`design-version${isShown ? ' design-version--shown' : ''}`} aria-current={isShown ? 'true' : undefined}>
              <ArtifactImage id={v.shots[0]?.artifactId ?? null} alt={`v${v.number}`} className="design-version__thumb" />
              <div className="design-version__main">
                <div className="design-row">
                  <strong>{version_title(v)}</strong>
                  {isCurrent && <Badge tone="accent">current</Badge>}
                </div>
                <span className={`design-tone--${summary.tone}`}>{summary.text}</span>
                <div className="design-row">
                  <Button size="sm" variant="ghost" onClick={() => ctx.setShown(v.number)}>Open</Button>
                  {ctx.shown !== null && !isShown && (
                    <Button size="sm" variant="ghost" onClick={() => void compare(v)}>{`Compare with v${ctx.shown}`}</Button>
                  )}
                  {!isCurrent && (
                    <Button size="sm" variant="ghost" disabled={ctx.working} onClick={() => revert(v)}>Revert to this</Button>
                  )}
                </div>
              </div>
            </li>
          );
        })}
      </ol>
    </div>
  );
}

function ComparisonView({ c, selected }: { c: Comparison; selected: string }) {
  const tail = c.ratio !== null ? ` · ${(c.ratio * 100).toFixed(1)}% changed at ${c.size}` : ' · sizes differ; side by side only';
  const at = c.ratio !== null ? c.size : selected;
  const shot = (v: DesignVersion) => v.shots.find((s) => s.size === at)?.artifactId ?? null;
  return (
    <section className="design-compare" aria-label={`Compare v${c.a.number} and v${c.b.number}`}>
      <p>{`v${c.a.number} → v${c.b.number}${tail}`}</p>
      <div className="design-compare__shots">
        <ArtifactImage id={shot(c.a)} alt={`v${c.a.number}`} className="design-compare__shot" />
        <ArtifactImage id={shot(c.b)} alt={`v${c.b.number}`} className="design-compare__shot" />
      </div>
      {c.diff && <ArtifactImage id={c.diff} alt="Changed pixels" className="design-compare__shot" />}
    </section>
  );
}

function first<T>(list: readonly T[], n: number): string {
  return list.slice(0, n).map(String).join(', ') + (list.length > n ? '…' : '');
}

export function ChecksPanel({ ctx }: { ctx: WorkspaceContext }) {
  const v = shownVersion(ctx);
  const { design, designSystem } = ctx.detail;
  if (!v) return <p className="design-muted">No version yet.</p>;
  const summary = check_summary(v.checks);
  const ds = designSystem && (designSystem.provided || designSystem.sources.length > 0) ? designSystem : null;
  return (
    <div className="design-panel">
      <p className={`design-tone--${summary.tone}`}>{summary.text}</p>
      {v.checks.axe.length > 0 && (
        <ul className="design-issues" aria-label="Accessibility problems">
          {v.checks.axe.map((a) => (
            <li key={a.id}>
              <Badge tone={a.impact === 'serious' || a.impact === 'critical' ? 'danger' : 'warning'}>{a.impact ?? 'issue'}</Badge>{' '}
              {a.help}
              {a.targets.length > 0 && ` (${a.targets.slice(0, 2).join(', ')})`}
            </li>
          ))}
        </ul>
      )}
      {v.checks.consoleErrors.length > 0 && (
        <ul className="design-issues" aria-label="Script errors">
          {v.checks.consoleErrors.map((e, i) => (
            <li key={i} className="design-tone--danger">{e}</li>
          ))}
        </ul>
      )}
      <h2 className="design-panel__heading">Critique</h2>
      <p>{v.critique ?? v.critiqueNote ?? 'None.'}</p>
      <h2 className="design-panel__heading">Design system</h2>
      {ds ? (
        <ul className="design-system">
          {ds.provided && <li>The design-system text given with the design</li>}
          {ds.sources.length > 0 && <li>{`Read from ${ds.sources.join(', ')}`}</li>}
          {ds.tokens.length > 0 && <li>{`${ds.tokens.length} tokens: ${first(ds.tokens.map(named), 8)}`}</li>}
          {ds.fonts.length > 0 && <li>{`Fonts: ${ds.fonts.map(named).join(', ')}`}</li>}
          {ds.components.length > 0 && <li>{`Components: ${first(ds.components.map(named), 12)}`}</li>}
        </ul>
      ) : (
        <p className="design-muted">
          {design.project ? 'No design system found in the project.' : 'Not in a project; the drafter used its own judgement.'}
        </p>
      )}
    </div>
  );
}

// Tokens, fonts and components arrive as names or as records with a name.
function named(x: unknown): string {
  if (typeof x === 'string') return x;
  if (typeof x === 'object' && x !== null && typeof (x as { name?: unknown }).name === 'string') return (x as { name: string }).name;
  return JSON.stringify(x);
}

export function ExportPanel({ ctx }: { ctx: WorkspaceContext }) {
  const store = useVantrelStore();
  const repos = useStoreSelector((s) => s.repos);
  const { design, exports } = ctx.detail;
  const v = shownVersion(ctx);
  const [busy, setBusy] = useState(false);
  const [project, setProject] = useState(design.project ?? repos[0] ?? '');
  const [as, setAs] = useState<'html' | 'code'>('html');
  const [path, setPath] = useState('');
  const name = slug(design.title);
  const chosen = project || design.project || repos[0] || '';

  const run = async (work: () => Promise<string | null | void>) => {
    setBusy(true);
    await ctx.act(work);
    setBusy(false);
  };
  const save = (artifactId: string, file: string) => async () => {
    const saved = await save_task_file(artifact_file(artifactId, file, () => store.artifactBytes(artifactId)));
    return saved === null ? null : `Saved to ${saved}`;
  };
  const send = (kind: 'repo' | 'handoff') =>
    void run(async () => {
      const task = await store.api.exportDesign(design.id, {
        kind,
        project: chosen,
        as,
        ...(v ? { version: v.number } : {}),
        ...(kind === 'repo' && as === 'html' && path.trim() ? { path: path.trim() } : {}),
      });
      open_task(task.id);
    });

  return (
    <div className="design-panel">
      {v && (
        <section aria-label={`Download v${v.number}`}>
          <h2 className="design-panel__heading">{`Download v${v.number}`}</h2>
          <div className="design-row">
            {v.shots.map((s) => (
              <Button key={s.size} size="sm" disabled={busy} onClick={() => void run(save(s.artifactId, `${name}-v${v.number}-${s.size}.png`))}>
                {`PNG · ${s.size}`}
              </Button>
            ))}
            <Button
              size="sm"
              disabled={busy}
              onClick={() =>
                void run(async () => {
                  const { artifactId } = await store.api.designPdf(design.id, v.number);
                  return save(artifactId, `${name}-v${v.number}.pdf`)();
                })
              }
            >
              PDF
            </Button>
            <Button size="sm" disabled={busy} onClick={() => void run(save(v.htmlArtifactId, `${name}-v${v.number}.html`))}>
              HTML
            </Button>
          </div>
        </section>
      )}
      <section aria-label="Into a project">
        <h2 className="design-panel__heading">Into a project</h2>
        <p className="design-muted">Each becomes a coding task with this version attached: checks, review and your approval as usual before anything lands.</p>
        <label className="design-field">
          <span>Project</span>
          <select value={chosen} onChange={(e) => setProject(e.target.value)} disabled={repos.length === 0 && !design.project}>
            {repos.length === 0 && !design.project && <option value="">No projects</option>}
            {[...new Set([...(design.project ? [design.project] : []), ...repos])].map((r) => (
              <option key={r} value={r}>{r}</option>
            ))}
          </select>
        </label>
        <fieldset className="design-radios">
          <legend>Add to the repo as</legend>
          <label><input type="radio" name="design-as" checked={as === 'html'} onChange={() => setAs('html')} /> The HTML page as is</label>
          <label><input type="radio" name="design-as" checked={as === 'code'} onChange={() => setAs('code')} /> Code in the project's framework and components</label>
        </fieldset>
        {as === 'html' && (
          <label className="design-field">
            <span>Path in the repo</span>
            <input value={path} placeholder={`designs/${name}.html`} onChange={(e) => setPath(e.target.value)} />
          </label>
        )}
        <div className="design-row">
          <Button variant="primary" disabled={busy || !chosen} onClick={() => send('repo')}>Add to repo</Button>
          <Button disabled={busy || !chosen} onClick={() => send('handoff')}>Hand off to a coding task</Button>
        </div>
      </section>
      {exports.length > 0 && (
        <section aria-label="Sent">
          <h2 className="design-panel__heading">Sent</h2>
          <ul className="design-sent">
            {exports.map((e) => (
              <li key={`${e.taskId}`} className="design-row">
                <span>{`${e.kind === 'repo' ? 'Added to repo' : 'Handed off'} · v${e.version}`}</span>
                <Button size="sm" variant="ghost" onClick={() => open_task(e.taskId)}>Open task</Button>
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
