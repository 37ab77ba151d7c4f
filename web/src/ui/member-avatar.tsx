import type { CSSProperties } from 'react';

import { MEMBER_COLOURS, type Colour } from '../model/crew/identities';
import './member-avatar.css';

export interface MemberAvatarProps {
  name: string;
  skin?: Colour | string | null | undefined;
  size?: number;
}

/** A crew member's face: a disc in its skin colour with the name's initial. */
export function MemberAvatar({ name, skin, size = 32 }: MemberAvatarProps) {
  const colour = skin && skin in MEMBER_COLOURS ? MEMBER_COLOURS[skin as Colour] : skin?.startsWith('#') ? skin : MEMBER_COLOURS.slate;
  const initial = /[\p{L}\p{N}]/u.exec(name)?.[0]?.toUpperCase() ?? '?';
  const style = { '--member-colour': colour, width: size, height: size, fontSize: Math.round(size * 0.45) } as CSSProperties;
  return (
    <span className="v-member" style={style} data-skin={skin ?? undefined} aria-hidden="true">
      {initial}
    </span>
  );
}
