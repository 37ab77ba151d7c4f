import { useState } from 'react';

import type { AdsPolicy } from '../../api/records/ads';
import { AdsPolicyForm } from '../../business/ads/ads-screen';
import { ReadState, usePanelRead } from './panel-frame';
import { useApi } from '../../store/hooks';

/** Each project's ad spend policy, edited with the ads screen's own form. */
export function AdsCapsPanel() {
  const api = useApi();
  const repos = usePanelRead<{ repos: { name: string }[] }>(() => api.listRepos());
  const names = repos.data?.repos.map((r) => r.name) ?? [];
  const [project, setProject] = useState<string | null>(null);
  const chosen = project ?? names[0] ?? null;
  return (
    <div className="settings-panel__body">
      <ReadState read={repos} things="projects" />
      {names.length > 0 && (
        <label className="settings-panel__field">
          <span>Project</span>
          <select value={chosen ?? ''} onChange={(e) => setProject(e.target.value)}>
            {names.map((n) => (
              <option key={n} value={n}>{n}</option>
            ))}
          </select>
        </label>
      )}
      {chosen && <ProjectPolicy key={chosen} project={chosen} />}
    </div>
  );
}

function ProjectPolicy({ project }: { project: string }) {
  const api = useApi();
  const policy = usePanelRead<AdsPolicy | null>(() => api.getAdsPolicy(project));
  if (policy.loading && policy.data === null) return <ReadState read={policy} things={`ad policy of ${project}`} />;
  return (
    <>
      <ReadState read={policy} things={`ad policy of ${project}`} />
      <AdsPolicyForm policy={policy.data} save={(p) => api.saveAdsPolicy(project, p).then(policy.reload)} />
    </>
  );
}
