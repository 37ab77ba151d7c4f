import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { task } from '../../model/fixtures';
import type { ThreadBlock } from '../../model/thread-block';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { BlockItem } from './block-item';

// A renderer that meets content it cannot draw.
vi.mock('../renderers/markdown-view', () => ({
  MarkdownView: ({ text }: { text: string }) => {
    if (text.includes('unreadable')) throw new Error('the renderer broke');
    return <p>{text}</p>;
  },
}));

const T = task({ id: 't1' });
const reply = (key: string, text: string): ThreadBlock =>
  ({ kind: 'assistant', key, at: '2025-01-01T10:00:00.000Z', text, streaming: false }) as ThreadBlock;

function Thread({ blocks }: { blocks: ThreadBlock[] }) {
  return (
    <>
      {blocks.map((block) => (
        <BlockItem key={block.key} block={block} runningSteps={new Set()} task={T} />
      ))}
    </>
  );
}

describe('a block that fails to draw', () => {
  it('says so in its own place, keeps the rest of the conversation, and draws again once its content changes', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = new VantrelStore(fake_client({}), {});
    const view = render(
      <StoreProvider store={store}>
        <Thread blocks={[reply('a', 'First answer'), reply('b', 'an unreadable answer'), reply('c', 'Last answer')]} />
      </StoreProvider>,
    );
    expect(screen.getByText('First answer')).toBeInTheDocument();
    expect(screen.getByText('Last answer')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('This part could not be shown.');
    expect(screen.getByRole('button', { name: 'Try again' })).toBeInTheDocument();

    view.rerender(
      <StoreProvider store={store}>
        <Thread blocks={[reply('a', 'First answer'), reply('b', 'A fixed answer'), reply('c', 'Last answer')]} />
      </StoreProvider>,
    );
    expect(screen.getByText('A fixed answer')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
