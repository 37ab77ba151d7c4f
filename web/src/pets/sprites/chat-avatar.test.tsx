import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { avatar_tint } from '../../ui/theme';
import { ChatAvatar } from './chat-avatar';
import { set_hop_outs } from './hop-outs';

afterEach(() => set_hop_outs([]));

describe('ChatAvatar', () => {
  it('tints its circle towards the skin and sizes its sprite and helper faces', () => {
    const helpers = [
      { skin: 'rose', accessory: 'bow' },
      { skin: 'sun', accessory: 'none' },
      { skin: 'slate', accessory: 'none' },
    ];
    const { container, rerender } = render(<ChatAvatar look={{ skin: 'sky', accessory: 'cap' }} size={60} helpers={helpers} label="Juno" />);
    const root = container.firstElementChild as HTMLElement;
    expect(root).toHaveAttribute('role', 'img');
    expect(root).toHaveAccessibleName('Juno');
    expect(root).toHaveAttribute('data-skin', 'sky');
    expect(root.style.background).toBe(hex_to_rgb(avatar_tint('#6EC6FF', 'light')));
    const sprites = [...root.querySelectorAll('svg')].map((s) => s.getAttribute('width'));
    expect(sprites).toEqual(['48', '32', '32']);
    rerender(<ChatAvatar look={{ skin: 'sky', accessory: 'cap' }} size={40} helpers={helpers} />);
    expect([...container.querySelectorAll('svg')].map((s) => s.getAttribute('width'))).toEqual(['32', '16', '16']);
    expect(container.firstElementChild).toHaveAttribute('aria-hidden', 'true');
  });

  it('shows empty while its pet is out of its circle, and carries its perch', () => {
    const { container } = render(<ChatAvatar look={{ skin: 'teal', accessory: 'none' }} perch="avatar:t1" />);
    const root = container.firstElementChild!;
    expect(root).toHaveAttribute('data-vantrel-perch', 'avatar:t1');
    // Pets skip perches hidden from assistive technology: a perch stays in the tree.
    expect(root).not.toHaveAttribute('aria-hidden');
    act(() => set_hop_outs(['t1']));
    expect(root).toHaveClass('chat-avatar--empty');
    expect(root.querySelector('svg')).toBeNull();
    act(() => set_hop_outs([]));
    expect(root.querySelector('svg')).not.toBeNull();
  });
});

function hex_to_rgb(hex: string) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}
