import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { name_parts, SeparatedName } from './separated-name';

describe('model names', () => {
  it.each([
    ['ollama:qwen2.5-coder:14b', ['ollama:', 'qwen2.5-', 'coder:', '14b']],
    ['local:llama3.2', ['local:', 'llama3.2']],
    ['meta-llama/Llama-3.1-8B', ['meta-', 'llama/', 'Llama-', '3.1-', '8B']],
    ['claude', ['claude']],
    ['::odd', ['::', 'odd']],
    ['', []],
  ])('%s breaks only after its separators', (name, parts) => {
    expect(name_parts(name)).toEqual(parts);
  });

  it('keeps the whole name as its text, with a break opportunity between parts', () => {
    const { container } = render(<SeparatedName name="ollama:qwen2.5-coder:14b" />);
    expect(container.textContent).toBe('ollama:qwen2.5-coder:14b');
    expect(container.querySelectorAll('wbr')).toHaveLength(3);
  });
});
