import type { TaskDetail } from '../../model/records';
import { latest_artifact } from '../../model/run/artifacts';
import { PlanArtifact } from './panels';

// The Plan tab.

export function PlanTab({ detail }: { detail: TaskDetail | undefined }) {
  if (!detail) return <p className="muted">Loading the plan</p>;
  const plan = latest_artifact(detail.artifacts, 'plan');
  if (!plan) return <p className="muted">No plan for this session.</p>;
  return <PlanArtifact artifact={plan} />;
}

// ---- overview ----
