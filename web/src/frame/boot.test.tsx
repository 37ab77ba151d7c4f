import { act, render, screen } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';

import { boot, VantrelRoot } from './boot';

afterEach(() => {
  delete document.documentElement.dataset.vantrelBoot;
});

describe('VantrelRoot', () => {
  it('shows the product name', () => {
    render(<VantrelRoot />);
    expect(screen.getByText('Vantrel')).toBeInTheDocument();
  });

  it('marks the document as booted once it has mounted', () => {
    expect(document.documentElement.dataset.vantrelBoot).toBeUndefined();
    render(<VantrelRoot />);
    expect(document.documentElement).toHaveAttribute('data-vantrel-boot', 'ready');
  });
});

describe('boot', () => {
  it('renders the root into the given container', () => {
    const container = document.createElement('div');
    document.body.append(container);
    let root: Root | undefined;
    act(() => {
      root = boot(container);
    });
    expect(container).toHaveTextContent('Vantrel');
    expect(document.documentElement.dataset.vantrelBoot).toBe('ready');
    act(() => root?.unmount());
    container.remove();
  });
});
