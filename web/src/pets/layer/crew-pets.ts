import type { CrewPlanRecord } from '../../api/records/crew';
import type { Pet as CrewPet, PetsState } from '../../model/crew/progress';
import { CREW_STATUS } from '../moods/moods';
import { fnv1a, look_from_id, look_of_member, type PetLook } from '../sprites/looks';
import type { LivePet } from './roster';

// The crew's pets: one for the lead and each helper at work (and their sub-agents), from the lane pets.

const UNITS = { lead: 3, helper: 2, sub: 1.5 } as const;

function look_of(pet: CrewPet, plan: CrewPlanRecord | null): PetLook {
  const id = pet.parent ?? pet.id;
  if (id === 'lead') return plan?.lead ? look_of_member(plan.lead.colour, plan.lead.look) : look_from_id('lead');
  const h = plan?.helpers.find((x) => x.id === id);
  return h ? look_of_member(h.colour, h.look) : look_from_id(id);
}

export interface CrewLivePet extends LivePet {
  /** Where it goes: its row while it works, its avatar when it leaves. */
  goal: string;
  rowPerch: string;
}

export function crew_live_pets(taskId: string, state: PetsState, plan: CrewPlanRecord | null): CrewLivePet[] {
  const entry = (pet: CrewPet, leaving: boolean): CrewLivePet => {
    const member = pet.parent ?? pet.id;
    const status = leaving ? CREW_STATUS.leaving : pet.mood === 'happy' ? CREW_STATUS.done : pet.mood === 'sad' ? CREW_STATUS.failed : CREW_STATUS[pet.mood];
    const avatar = `crew-avatar:${taskId}:${member}`;
    const row = `crew-row:${taskId}:${member}`;
    return {
      key: `crew:${taskId}:${pet.id}`,
      kind: 'crew' as LivePet['kind'],
      name: pet.name,
      status,
      mood: pet.mood,
      look: look_of(pet, plan),
      unit: UNITS[pet.kind],
      firstPerch: avatar,
      // Dropped at a place of its own, the same on every recount.
      fraction: (fnv1a(pet.id) % 1000) / 1000,
      goal: leaving ? avatar : row,
      rowPerch: row,
      taskId,
    };
  };
  return [...state.shown.map((p) => entry(p, false)), ...state.leaving.map((p) => entry(p, true))];
}
