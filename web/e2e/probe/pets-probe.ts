// The pets' drawing, bundled on its own so the browser test can draw frames
// of its choosing on a real canvas at any device pixel ratio.
import { animate_pet } from '../../src/pets/sprites/animate';
import { draw_pet, pixel_size } from '../../src/pets/sprites/draw';
import { SKINS } from '../../src/pets/sprites/looks';

declare global {
  interface Window {
    __petsProbe: unknown;
  }
}

window.__petsProbe = { animate_pet, draw_pet, pixel_size, SKINS };
