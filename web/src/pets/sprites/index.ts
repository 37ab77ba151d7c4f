export { ACCESSORIES, SKINS, complementary_skin, fnv1a, look_from_id, look_of_member, skin_of, type PetLook } from './looks';
export { ChatAvatar, type ChatAvatarProps } from './chat-avatar';
export { Mascot, type MascotMood, type MascotProps } from './mascot';
export { SpriteImage } from './sprite-image';
