import { COLOUR_WORDS, fnv1a32 } from '../../model/crew/identities';

// Skins and accessories of a pet, and the look a pet gets from an id.

export interface Skin {
  id: string;
  name: string;
  body: string;
  shade: string;
  dark: string;
}

const skin = (id: string, name: string, body: string, shade: string, dark: string): Skin => ({ id, name, body, shade, dark });

export const SKINS: readonly Skin[] = [
  skin('mint', 'Mint', '#5FD49A', '#2E8F5E', '#123524'),
  skin('violet', 'Violet', '#B794FF', '#7A52D6', '#221438'),
  skin('ember', 'Ember', '#FF9F5A', '#C9602A', '#351707'),
  skin('sky', 'Sky', '#6EC6FF', '#2F82C4', '#0B2235'),
  skin('rose', 'Rose', '#FF8EB4', '#C9497A', '#3A0E21'),
  skin('sun', 'Sun', '#F2C230', '#B58A10', '#352805'),
  skin('coral', 'Coral', '#FF6B5E', '#C2392E', '#3A0D09'),
  skin('teal', 'Teal', '#3FD0C9', '#1F8C87', '#0A2E2C'),
  skin('indigo', 'Indigo', '#7C8CFF', '#4A55C9', '#141838'),
  skin('slate', 'Slate', '#A7B0BC', '#6B7480', '#1C2128'),
];
export const DEFAULT_SKIN = 'mint';
export const WHITE = '#F4F7F2';

export interface Accessory {
  id: string;
  name: string;
  /** The grid row the first pattern row lies on (may be above the head). */
  row: number;
  pattern: readonly string[];
}

const acc = (id: string, name: string, row: number, pattern: readonly string[]): Accessory => ({ id, name, row, pattern });

export const ACCESSORIES: readonly Accessory[] = [
  acc('none', 'None', 0, []),
  acc('cap', 'Cap', 0, ['....aaaaaaaa....', '...aaaaaaaaassss']),
  acc('beanie', 'Beanie', -2, ['.......ww.......', '.....aaaaaa.....', '....aaaaaaaa....', '...ssssssssss...']),
  acc('tophat', 'Top hat', -2, ['.....dddddd.....', '.....dddddd.....', '.....rrrrrr.....', '...dddddddddd...']),
  acc('party', 'Party hat', -2, ['.......y........', '.......a........', '......asa.......', '.....aaaaa......']),
  acc('crown', 'Crown', -1, ['....g..gg..g....', '....gggggggg....', '....hgrhhrgh....']),
  acc('bow', 'Bow', 0, ['..........pp.pp.', '...........kk...', '..........pp.pp.']),
  acc('flower', 'Flower', 0, ['...........p....', '..........pyp...', '...........l....']),
  acc('glasses', 'Glasses', 4, ['...dddd..dddd...', '...d..dddd..d...', '...d..d..d..d...', '...dddd..dddd...']),
  acc('shades', 'Shades', 5, ['...dddddddddd...', '....dd....dd....']),
  acc('headphones', 'Headphones', 1, ['.....dddddd.....', '....d......d....', '...d........d...', '..ss........ss..', '..as........sa..', '..ss........ss..']),
  acc('scarf', 'Scarf', 9, ['..rrrrrrrrrrrr..', '..........rr....', '..........rk....']),
];

export interface PetLook {
  skin: string;
  accessory: string;
}

const SKIN_BY_ID = new Map(SKINS.map((s) => [s.id, s]));
const ACCESSORY_BY_ID = new Map(ACCESSORIES.map((a) => [a.id, a]));

export const skin_of = (id: string): Skin => SKIN_BY_ID.get(id) ?? SKINS[0]!;
export const accessory_of = (id: string): Accessory => ACCESSORY_BY_ID.get(id) ?? ACCESSORIES[0]!;
export const is_skin = (id: unknown): id is string => typeof id === 'string' && SKIN_BY_ID.has(id);
export const is_accessory = (id: unknown): id is string => typeof id === 'string' && ACCESSORY_BY_ID.has(id);

/** The skin five places on, for an accessory that should stand out from its wearer. */
export function complementary_skin(id: string): Skin {
  const i = Math.max(0, SKINS.findIndex((s) => s.id === id));
  return SKINS[(i + 5) % SKINS.length]!;
}

/** The one string hash of the app: crew identities and looks must agree. */
export const fnv1a = fnv1a32;

export function look_from_id(id: string, skinId?: string | null, accessoryId?: string | null, colourWord?: string | null): PetLook {
  const hash = fnv1a(id);
  const word = colourWord ? COLOUR_WORDS[colourWord] : undefined;
  return {
    skin: is_skin(skinId) ? skinId : (word ?? SKINS[hash % SKINS.length]!.id),
    accessory: is_accessory(accessoryId) ? accessoryId : ACCESSORIES[(hash >>> 8) % ACCESSORIES.length]!.id,
  };
}

/** A crew member's look: its colour when that is a skin, its look when that is an accessory. */
export function look_of_member(colour: string | null | undefined, look: string | null | undefined): PetLook {
  return { skin: is_skin(colour) ? colour : DEFAULT_SKIN, accessory: is_accessory(look) ? look : 'none' };
}
