import type { Measured } from '../motion/body';
import type { PetBody } from '../motion/body';
import { seeded_random, type Random } from '../motion/random';
import { PetTroupe } from '../motion/troupe';

// What the layer shares with its pets: the troupe, the latest measurement, and a way to wake every pet.

export class PetHub {
  troupe = new PetTroupe('calm', seeded_random(Date.now() >>> 0));
  random: Random = seeded_random((Date.now() >>> 0) ^ 0x5bd1e995);
  measured: Measured | null = null;
  reduced = false;
  private pets = new Map<PetBody, () => void>();

  add(body: PetBody, wake: () => void) {
    this.pets.set(body, wake);
    this.troupe.join(body);
  }

  remove(body: PetBody) {
    this.pets.delete(body);
    this.troupe.leave(body.id);
  }

  bodies() {
    return [...this.pets.keys()];
  }

  wakeAll() {
    for (const wake of this.pets.values()) wake();
  }

  /** A new measurement: only the pets it moves (or that wait to be placed) are woken. */
  setMeasured(m: Measured, nowS: number) {
    this.measured = m;
    for (const [b, wake] of this.pets) if (b.setWorld(m, nowS)) wake();
  }

  scrolled(nowS: number) {
    for (const b of this.pets.keys()) b.scrolled(nowS);
  }

  knockAll() {
    for (const b of this.pets.keys()) b.knock();
    this.wakeAll();
  }

  sendHome(perch: string) {
    for (const b of this.pets.keys()) b.goTo(perch);
    this.wakeAll();
  }
}
