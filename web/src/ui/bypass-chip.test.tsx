import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { BypassChip } from './bypass-chip';

describe('BypassChip', () => {
  it('shows the glyph and the name, and explains itself in its tooltip', () => {
    render(<BypassChip />);
    const tip =
      'Bypass permissions: allows the agent’s in-sandbox permission asks without pausing; merges, pushes, deploys, posts and new folders still ask';
    const chip = screen.getByLabelText(tip);
    expect(chip).toHaveAttribute('title', tip);
    expect(chip).toHaveTextContent('⏵⏵⏵ Bypass permissions');
  });
});
