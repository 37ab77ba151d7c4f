import { useEffect, useState } from 'react';

import { Badge, Button, EmptyState, Spinner } from '../../ui';
import type { ApiMethods } from '../../store/client';
import { useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { build_source, deploy_title, environment_line, file_size, health_line, ship_state, short_commit } from './ship-texts';
import '../automations/screen-common.css';
import './ship.css';

const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
const local_time = (iso: string) => new Date(iso).toLocaleString();

export function ShipScreen({ onOpenTask = open_task }: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  useVantrelStore();
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setTick((t) => t + 1), 5000);
    return () => clearInterval(timer);
  }, []);
  const q = useKeyedQuery(`ship:${tick}`, (store) => read_ship(store.api));
  const data = q.data;
  return (
    <div className="screen-page ship-screen">
      <h1>Builds &amp; deploys</h1>
      {data === null && !q.error && (
        <p role="status" className="screen-row">
          <Spinner /> Loading builds and deploys
        </p>
      )}
      {q.error && (
        <div className="screen-alert" role="alert">
          {`Could not load builds and deploys: ${q.error}`} <Button size="sm" onClick={q.reload}>Try again</Button>
        </div>
      )}
      {data && (
        <>
          <section aria-labelledby="ship-envs">
            <h2 id="ship-envs">Environments</h2>
            {data.environments.length === 0 ? (
              <p className="ship-muted">
                No deploy environments. Add <code>[[repos.deploy]]</code> to a repo in config.toml (a name, and a command or a GitHub Actions workflow).
              </p>
            ) : (
              <ul className="ship-list">
                {data.environments.map((e) => (
                  <li key={`${e.repo}/${e.name}`} className="screen-box ship-item">
                    <strong>{`${e.repo}/${e.name}`}</strong> {e.highRisk && <Badge tone="danger">high risk</Badge>}{' '}
                    <span className="ship-muted">{environment_line(e)}</span>
                  </li>
                ))}
              </ul>
            )}
          </section>
          <section aria-labelledby="ship-deploys">
            <h2 id="ship-deploys">Deploys</h2>
            {data.deployments.length === 0 ? (
              <p className="ship-muted">
                No deploys yet. Start one with <code>vantrel deploy &lt;repo&gt; &lt;env&gt;</code>.
              </p>
            ) : (
              <ul className="ship-list">
                {data.deployments.map((d) => {
                  const s = ship_state(d.state);
                  const health = health_line(d);
                  return (
                    <li key={d.id} className="screen-box ship-item" data-deploy={d.id}>
                      <div className="screen-row">
                        <button type="button" className="screen-link" onClick={() => onOpenTask(d.taskId)}>{deploy_title(d)}</button>
                        <Badge tone={s.tone}>{s.label}</Badge>
                        {d.highRisk && <Badge tone="danger">high risk</Badge>}
                      </div>
                      <p className="ship-muted">
                        {d.previousCommit ? `replaces ${short_commit(d.previousCommit)}` : ''}
                        {d.allowedBy === 'rule' ? ' · allowed by a rule' : ''}
                        {` · ${local_time(d.createdAt)}`}
                      </p>
                      {health && <p className={`ship-tone--${health.tone}`}>{health.text}</p>}
                    </li>
                  );
                })}
              </ul>
            )}
          </section>
          <section aria-labelledby="ship-builds">
            <h2 id="ship-builds">Builds</h2>
            {data.builds.length === 0 ? (
              <EmptyState
                title="No builds yet"
                body={
                  <>
                    Build installers on your build farm with <code>vantrel builds new &lt;repo&gt;</code>. Commits nobody approved wait for your approval first.
                  </>
                }
              />
            ) : (
              <ul className="ship-list">
                {data.builds.map((b) => {
                  const s = ship_state(b.state);
                  return (
                    <li key={b.id} className="screen-box ship-item">
                      <div className="screen-row">
                        <button type="button" className="screen-link" onClick={() => onOpenTask(b.taskId)}>
                          {`${b.repo} ${build_source(b)} ${short_commit(b.commit)}`}
                        </button>
                        <Badge tone={s.tone}>{s.label}</Badge>
                        <span className="ship-muted">{b.trust.basis ? b.trust.detail : 'not approved yet'}</span>
                        <span className="ship-muted">{local_time(b.createdAt)}</span>
                      </div>
                      <ul className="ship-targets">
                        {b.targets.map((t) => (
                          <li key={t.target}>
                            <strong>{t.target}</strong> {t.state}
                            {t.host ? ` on ${t.host}` : ''}
                            {t.files.map((f) => (
                              <div key={f.artifactId} className="ship-file">
                                {`${f.name} · ${file_size(f.size)} · `}
                                <span title={f.sha256}>{`sha256 ${f.sha256.slice(0, 16)}…`}</span>
                              </div>
                            ))}
                            {t.error && <div className="ship-tone--danger">{t.error}</div>}
                          </li>
                        ))}
                      </ul>
                    </li>
                  );
                })}
              </ul>
            )}
          </section>
        </>
      )}
    </div>
  );
}

/** The builds, deployments and environments the screen shows, read together. */
async function read_ship(api: ApiMethods) {
  const [builds, deployments, environments] = await Promise.all([
    api.listBuilds({ limit: 30 }),
    api.listDeployments({ limit: 30 }),
    api.listEnvironments(),
  ]);
  return { builds: builds.builds, deployments: deployments.deployments, environments: environments.environments };
}
