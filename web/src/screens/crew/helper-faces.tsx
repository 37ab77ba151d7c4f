import type { CrewPlanRecord } from '../../api/records/crew';
import { colour_plan } from '../../model/crew/identities';
import type { Task } from '../../model/records';
import { useCrewPlan } from '../../store/screen-hooks';
import { MemberAvatar } from '../../ui';
import type { HelperFacesProps } from './crew-seams';
import './crew.css';

/** A plan's helpers as small faces, when there are two or more. */
export function HelperFaces({ plan }: HelperFacesProps) {
  if (!plan || plan.helpers.length < 2) return null;
  const { helpers } = colour_plan(plan as CrewPlanRecord & { helpers: CrewPlanRecord['helpers'] });
  return (
    <span className="crew-faces" role="img" aria-label={`${helpers.length} helpers`}>
      {helpers.map((h) => (
        <MemberAvatar key={h.id} name={h.name} skin={h.colour} size={16} />
      ))}
    </span>
  );
}

/** The faces of a task's crew, its plan read from the store (for a row that holds only the task). */
export function TaskHelperFaces({ task }: { task: Task }) {
  return <HelperFaces plan={useCrewPlan(task)} />;
}
