import { useId, useState } from 'react';
import { useKeyedQuery } from '../../store/keyed-query';
import { ApprovalLevelEditor, LimitsEditor } from './level-editors';
import '../connections/connections.css';
import './level.css';
import { ErrorLine } from '../../ui/error-line';

/** Both editors for a project picked from the Supervisor's projects, for the settings' approvals page. */
export function ApprovalLevelPanel({ repo: given }: { repo?: string }) {
  const uid = useId();
  const repos = useKeyedQuery(given ? null : 'biz-level-repos', (store) => store.api.listRepos());
  const names = repos.data?.repos.map((r) => r.name) ?? [];
  const [picked, setPicked] = useState<string | null>(null);
  const repo = given ?? picked ?? names[0] ?? null;
  return (
    <div className="biz-level">
      {!given && (
        <label className="biz-field biz-narrow" htmlFor={`${uid}-repo`}>
          Project
          <select id={`${uid}-repo`} value={repo ?? ''} onChange={(e) => setPicked(e.target.value)}>
            {names.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
      )}
      <ErrorLine error={repos.error} className="biz-alert" />
      {repo && (
        <>
          <ApprovalLevelEditor key={`level:${repo}`} repo={repo} />
          <h4>Limits</h4>
          <LimitsEditor key={`limits:${repo}`} repo={repo} />
        </>
      )}
    </div>
  );
}
