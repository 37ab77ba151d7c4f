import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { ProposalInput } from '../model/memory-notes';
import { MemoryProposalCard } from './memory-proposal-card';

const note: ProposalInput = { kind: 'note', state: 'waiting', action: 'new', text: 'likes tea' };

describe('MemoryProposalCard', () => {
  it.each<[string, ProposalInput, [string, string][]]>([
    ['a waiting note', note, [['Save', 'save'], ["Don't save", 'dismiss']]],
    ['a kept note', { ...note, state: 'kept' }, [['Undo', 'undo']]],
    ['a waiting how-to', { ...note, kind: 'howto' }, [['View', 'view'], ['Keep', 'save'], ["Don't keep", 'dismiss']]],
    ['a kept how-to', { ...note, kind: 'howto', state: 'kept' }, [['View', 'view'], ['Undo', 'undo']]],
  ])('%s offers its buttons, each reachable by keyboard', (_, proposal, buttons) => {
    const onButton = vi.fn();
    render(<MemoryProposalCard proposal={proposal} onButton={onButton} />);
    const shown = screen.getAllByRole('button');
    expect(shown.map((b) => b.textContent)).toEqual(buttons.map(([label]) => label));
    for (const [label, id] of buttons) {
      const button = screen.getByRole('button', { name: label });
      button.focus();
      expect(button).toHaveFocus();
      expect(button).not.toHaveAttribute('tabindex', '-1');
      fireEvent.click(button);
      expect(onButton).toHaveBeenLastCalledWith(id);
    }
  });

  it.each<[ProposalInput, string]>([
    [{ ...note, state: 'declined' }, 'Not saved: likes tea'],
    [{ ...note, state: 'undone', action: 'updated', previous: 'likes coffee' }, 'Put back: likes coffee'],
    [{ ...note, kind: 'howto', state: 'undone' }, 'Removed how-to: likes tea'],
  ])('a decided card is muted and has no buttons', (proposal, name) => {
    const { container } = render(<MemoryProposalCard proposal={proposal} onButton={() => {}} />);
    expect(screen.getByRole('region', { name })).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
    expect(container.firstChild).toHaveClass('v-memory-card--muted');
  });

  it('shows what a full shelf replaces and holds its buttons while busy', () => {
    render(<MemoryProposalCard proposal={{ ...note, kind: 'howto', howto: { why: 'full', replaceName: 'deploy' } }} onButton={() => {}} busy />);
    expect(screen.getByText('Your shelf is full: Keep replaces "deploy"')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Keep' })).toBeDisabled();
  });
});
