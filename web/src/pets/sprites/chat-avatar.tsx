import { avatar_tint } from '../../ui/theme';
import { skin_of, type PetLook } from './looks';
import { useHopOuts } from './hop-outs';
import { usePageDark } from './page-look';
import { SpriteImage } from './sprite-image';

import './sprites.css';

export interface ChatAvatarProps {
  look: PetLook;
  size?: number;
  helpers?: readonly PetLook[];
  label?: string;
  /** Shows the circle without its creature (its pet is out). */
  empty?: boolean;
  perch?: string;
  className?: string;
}

/**
 * A round avatar: the page tinted towards the skin, with the creature inside. A perch stays in
 * the accessibility tree (pets skip perches hidden from it); its sprite is hidden either way.
 */
export function ChatAvatar({ look, size = 40, helpers = [], label, empty = false, perch, className }: ChatAvatarProps) {
  const dark = usePageDark();
  const out = useHopOuts();
  const away = empty || (!!perch && perch.startsWith('avatar:') && out.includes(perch.slice(7)));
  const tint = (l: PetLook) => avatar_tint(skin_of(l.skin).body, dark ? 'dark' : 'light');
  const classes = ['chat-avatar', away && 'chat-avatar--empty', className].filter(Boolean).join(' ');
  const face = size >= 56 ? 32 : 16;
  return (
    <span
      className={classes}
      style={{ width: size, height: size, background: tint(look) }}
      data-skin={look.skin}
      {...(perch ? { 'data-vantrel-perch': perch } : {})}
      {...(label ? { role: 'img', 'aria-label': label } : perch ? {} : { 'aria-hidden': true })}
    >
      {!away && <SpriteImage look={look} size={Math.max(16, Math.round((0.8 * size) / 16) * 16)} />}
      {helpers.slice(0, 2).map((h, i) => (
        <span key={i} className={`chat-avatar__helper chat-avatar__helper--${i + 1}`} style={{ background: tint(h) }} aria-hidden>
          <SpriteImage look={h} size={face} />
        </span>
      ))}
    </span>
  );
}
