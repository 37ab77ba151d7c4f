import { SETTINGS_ROLES } from '../../api/records/common';
import { ModelsForRoles } from './routing-section';
import './routing.css';

// Role names a route may focus; anything else opens no panel.
const ROLE_NAMES: ReadonlySet<string> = new Set(SETTINGS_ROLES);

export function RoutingScreen({ session, role }: { session: string | null; role: string | null }) {
  const focus = role && ROLE_NAMES.has(role) ? role : null;
  return (
    <div className="routing-screen">
      <header className="routing-screen__head" data-vantrel-perch="header">
        <h1>Routing</h1>
        <p className="routing__muted">
          {session
            ? 'Which model each role uses, for this chat: the coder’s order and the objective are this chat’s; the other roles are everyone’s.'
            : 'Which model each role uses for tasks that start from now on, in order, and how many agents run at once.'}
        </p>
      </header>
      <ModelsForRoles key={`${session ?? ''}\u0000${focus ?? ''}`} bare view="graph" sessionId={session} focusRole={focus} />
    </div>
  );
}
