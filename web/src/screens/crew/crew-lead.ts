import { useMemo } from 'react';
import type { CrewPlanRecord } from '../../api/records/crew';
import { colour_members, crew_roster, member_of_roster_worker, type CrewRoster, type Identity } from '../../model/crew/identities';
import { crew_coder_worker } from '../../model/crew/progress';
import type { Task } from '../../model/records';
import { useStoreSelector } from '../../store/hooks';
import type { CrewFace, CrewLead } from './crew-seams';

// Who leads the crew and how each member looks, for the crew panels.

const APPEARANCE_KEY = 'vantrel.appearance';

/** The pet's name and look from the appearance preferences, read the way the frame stores them. */
export function pet_identity(storage: Pick<Storage, 'getItem'> | null = typeof localStorage === 'undefined' ? null : localStorage): Identity {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(APPEARANCE_KEY) ?? '{}');
    if (parsed && typeof parsed === 'object') stored = parsed as Record<string, unknown>;
  } catch {
    // unreadable preferences: the defaults
  }
  const name = typeof stored.petName === 'string' && stored.petName.trim() !== '' ? stored.petName.trim() : 'Vantrel';
  const identity = member_of_roster_worker({ name, type: '', avatar: { skin: stored.petSkin as string, accessory: stored.petAccessory as string } });
  return { name, colour: identity.colour ?? 'mint', look: identity.look };
}

/** The crew's lead: the first unpaused worker that takes code, else the pet. */
export function useCrewLead(): Identity {
  const roster = useStoreSelector((s) => s.roster);
  return useMemo(() => {
    const worker = roster ? crew_coder_worker(roster.workers, roster.types) : null;
    if (!worker) return pet_identity();
    const m = member_of_roster_worker(worker);
    return { name: m.name, colour: m.colour, look: m.look };
  }, [roster]);
}

/** A lead given by name takes the plan's face when the names agree, else a face of its own. */
export function lead_face(lead: CrewLead, plan?: Pick<CrewPlanRecord, 'lead'> | null): CrewFace {
  if (typeof lead !== 'string') return lead;
  if (plan?.lead && plan.lead.name === lead) return plan.lead;
  const [m] = colour_members([{ name: lead }], null);
  return { name: lead, colour: m!.colour, look: m!.look };
}

export const lead_name = (lead: CrewLead) => (typeof lead === 'string' ? lead : lead.name);

/** The plan's members with their faces and role labels. */
export function useCrewRoster(plan: CrewPlanRecord | null, task: Task): CrewRoster {
  const roster = useStoreSelector((s) => s.roster);
  return useMemo(() => crew_roster({ plan, task, roster: roster?.workers ?? [] }), [plan, task, roster]);
}
