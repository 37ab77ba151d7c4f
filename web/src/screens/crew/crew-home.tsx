import { useMemo } from 'react';
import { command_label } from '../../conversation/composer/keys';
import { useChatLayout } from '../../conversation/renderers/appearance';
import { crew_role_label, crew_roster, DEFAULT_CREW_ROLES, member_of_roster_worker, pick_several } from '../../model/crew/identities';
import { group_sessions, sessions_of_tab, type SessionEntry } from '../../model/sidebar';
import { need_you_text } from '../../model/figures';
import { useStoreSelector } from '../../store/hooks';
import { useCrewPlan } from '../../store/screen-hooks';
import { Kbd, MemberAvatar, UserText } from '../../ui';
import { lead_face, useCrewLead } from './crew-lead';
import type { CrewFace, CrewHomeProps } from './crew-seams';
import { CREW_EXAMPLES, example_label } from './crew-texts';
import './crew.css';

const AT_WORK = 6;

/** The crew tab with no task open: the lead, the goal's composer, examples, and who is at work. */
export function CrewHome({ lead, prompt, onExample, onSolo, onOpen, onInbox }: CrewHomeProps) {
  const chat = useChatLayout();
  const fallback = useCrewLead();
  const face = lead_face(lead ?? fallback);
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const atWork = useMemo(() => {
    const seen = new Set<string>();
    const ordered: SessionEntry[] = [];
    for (const g of group_sessions(sessions_of_tab(tasks, 'crew', approvals))) {
      for (const e of g.sessions) if (!seen.has(e.key) && (seen.add(e.key), true)) ordered.push(e);
    }
    return ordered.filter((e) => e.status === 'running' || e.status === 'needs_you');
  }, [tasks, approvals]);
  // Every crew session that needs the user, not only the ones drawn, by the status its card shows.
  const needing = atWork.filter((e) => e.status === 'needs_you').length;
  const showWork = chat && atWork.length > 0;

  return (
    <section className={`crew-home${chat ? ' crew-home--chat' : ''}`} aria-label="Crew">
      <span className="crew-home__lead" role="img" aria-label={`${face.name}, the lead`} data-vantrel-perch="crew-home">
        <MemberAvatar name={face.name} skin={face.colour} size={chat ? 88 : 96} />
      </span>
      <h2 className="crew-home__title">What should the crew work on?</h2>
      <p className="crew-home__lede">
        {`${face.name} leads. Tell it the goal; it plans the work, shows you who it wants to bring in, and starts once you say go. Small, low-risk plans start on their own.`}
      </p>
      {prompt && <div className="crew-home__prompt">{prompt}</div>}
      <div className="crew-home__examples" role="group" aria-label="Examples">
        {CREW_EXAMPLES.map((x) => (
          <button key={x.kind} type="button" className="crew-example" onClick={() => onExample(x.text)}>
            <span className="crew-example__kind">{x.kind}</span>
            {' '}
            <span className="crew-example__text">{example_label(x.text)}</span>
          </button>
        ))}
      </div>
      {showWork ? (
        <div className="crew-home__work">
          <div className="crew-home__work-head">
            <h3 className="crew-home__subtitle">Helpers at work</h3>
            {needing > 0 && (
              <button type="button" className="crew-link" onClick={onInbox} disabled={!onInbox}>
                {need_you_text(needing)}
              </button>
            )}
          </div>
          <ul className="crew-home__sessions">
            {atWork.slice(0, AT_WORK).map((e) => (
              <li key={e.key}>
                <AtWork entry={e} onOpen={onOpen} />
              </li>
            ))}
          </ul>
        </div>
      ) : (
        <Lineup lead={face} />
      )}
      <p className="crew-home__solo">
        {'Want one agent and a plain chat? '}
        {!chat && 'Switch to '}
        <button type="button" className="crew-link" onClick={onSolo}>
          Solo
        </button>
        {chat && (
          <>
            {' '}
            <Kbd>{`${command_label()}2`}</Kbd>
          </>
        )}
      </p>
    </section>
  );
}

function AtWork({ entry, onOpen }: { entry: SessionEntry; onOpen: (taskId: string) => void }) {
  const plan = useCrewPlan(entry.task);
  const roster = useStoreSelector((s) => s.roster);
  const crew = useMemo(() => crew_roster({ plan, task: entry.task, roster: roster?.workers ?? [] }), [plan, entry.task, roster]);
  const needs = entry.status === 'needs_you';
  const faces = [crew.lead, ...crew.helpers.filter((h) => h.name.toLowerCase() !== crew.lead.name.toLowerCase())];
  const state = needs ? 'needs you' : 'working';
  return (
    <button type="button" className="crew-at-work" aria-label={`${crew.lead.name}, ${state}: ${entry.task.title}`} onClick={() => onOpen(entry.task.id)}>
      <span className="crew-at-work__faces" aria-hidden="true">
        {faces.map((f) => (
          <MemberAvatar key={f.name} name={f.name} skin={f.colour} size={56} />
        ))}
      </span>
      <span className="crew-at-work__text">
        <span className={`crew-dot crew-dot--${needs ? 'warning' : 'info'}`} aria-hidden="true" />
        <span className="crew-at-work__state">{needs ? 'Needs you' : 'Working'}</span>
        <span className="crew-at-work__title">{entry.task.title}</span>
      </span>
    </button>
  );
}

function Lineup({ lead }: { lead: CrewFace }) {
  const roster = useStoreSelector((s) => s.roster);
  const members = useMemo(() => {
    const owned = (roster?.workers ?? []).map(member_of_roster_worker);
    const taken = [{ name: lead.name, colour: (lead.colour ?? null) as never, look: 'none' as const }];
    return pick_several(DEFAULT_CREW_ROLES, { taken, owned }).map((m, i) => ({ ...m, role: crew_role_label(DEFAULT_CREW_ROLES[i]) }));
  }, [roster, lead.name, lead.colour]);
  return (
    <div className="crew-lineup">
      <h3 className="crew-home__subtitle">The crew</h3>
      <ul className="crew-lineup__members">
        <li className="crew-lineup__member">
          <MemberAvatar name={lead.name} skin={lead.colour} size={40} />
          <span className="crew-lineup__name">
            <UserText text={lead.name} />
          </span>
          <span className="crew-muted">Lead</span>
        </li>
        {members.map((m) => (
          <li key={m.name} className="crew-lineup__member">
            <MemberAvatar name={m.name} skin={m.colour} size={40} />
            <span className="crew-lineup__name">
              <UserText text={m.name} />
            </span>
            <span className="crew-muted">{m.role}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
