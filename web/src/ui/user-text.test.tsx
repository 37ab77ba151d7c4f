import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { UserText } from './user-text';

describe('a name someone typed', () => {
  it('is isolated from the text around it and shows its controls as escapes', () => {
    const { container } = render(
      <p>
        <UserText text={'Ana\u202Eevil'} /> · desk support
      </p>,
    );
    const bdi = container.querySelector('bdi');
    expect(bdi?.textContent).toBe('Ana\\u202Eevil');
    expect(container.textContent).toBe('Ana\\u202Eevil · desk support');
  });
});
