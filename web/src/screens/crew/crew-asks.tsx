import { ApprovalCard } from '../../conversation/cards/approval-card';
import { lead_name } from './crew-lead';
import type { CrewAsksProps } from './crew-seams';
import './crew.css';

/** What the lead needs from the user, each ask docked and said to come from its helper or the lead. */
export function CrewAsks({ asks, lead, task }: CrewAsksProps) {
  if (asks.length === 0) return null;
  const name = lead_name(lead);
  const fromHelper = asks.some((a) => a.from !== null);
  return (
    <section className="crew-asks" aria-label={`What ${name} needs from you`}>
      <p className="crew-asks__head">
        <strong>{name}</strong>
        {' has '}
        {asks.length === 1 ? 'one thing' : `${asks.length} things`}
        {' for you'}
        {fromHelper && <span className="crew-muted"> · the others keep working meanwhile</span>}
      </p>
      <ul className="crew-asks__list">
        {asks.map((a) => (
          <li key={a.approval.id} className="crew-ask">
            <p className="crew-ask__label">{a.label}</p>
            <ApprovalCard approval={a.approval} task={task} docked from={a.from?.name ?? name} />
          </li>
        ))}
      </ul>
    </section>
  );
}
