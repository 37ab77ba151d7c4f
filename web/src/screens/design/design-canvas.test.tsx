import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { DesignComment, DesignTarget, DesignVersion } from '../../api/records/designs';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { DesignCanvas } from './design-canvas';
import { order_comments, pin_numbers } from './design-rules';

const at = '2026-01-01T00:00:00.000Z';
const version: DesignVersion = {
  number: 2, source: 'edit', instruction: 'x', target: null, parent: 1, model: null, htmlArtifactId: 'html-1', cropArtifactId: null,
  shots: [], checks: { rendered: true, error: null, axe: [], consoleErrors: [], blockedHosts: [] }, critique: null, critiqueNote: null,
  note: null, pdfArtifactId: null, createdAt: at,
};
const target = (selector: string | null, size: string): DesignTarget => ({ selector, tag: null, text: null, rect: { x: 100, y: 50, width: 40, height: 20 }, size });
const comment = (id: string, t: DesignTarget | null, minute: number): DesignComment => ({
  id, version: 2, target: t, text: `note ${id}`, author: 'owner', resolvedIn: null, resolved: false, createdAt: `2026-01-01T00:0${minute}:00.000Z`,
});

function mount(comments: DesignComment[], html = '<h1>Hello</h1>') {
  const store = new VantrelStore(fake_client({ artifactContent: () => html }));
  const onPicked = vi.fn();
  const ordered = order_comments(comments);
  render(
    <StoreProvider store={store}>
      <DesignCanvas
        version={version}
        size={{ name: 'desktop', width: 1440, height: 900 }}
        network={false}
        fixed={false}
        picking
        openComments={ordered}
        pinNumbers={pin_numbers(ordered)}
        onPicked={onPicked}
      />
    </StoreProvider>,
  );
  return { onPicked };
}

const post = (data: unknown, source: Window | null) => act(() => {
  window.dispatchEvent(new MessageEvent('message', { data, source }));
});

describe('the design canvas', () => {
  it('frames the page sandboxed with its policy and no same origin', async () => {
    mount([]);
    const frame = (await screen.findByTitle('Design canvas, Desktop 1440×900')) as HTMLIFrameElement;
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
    expect(frame.getAttribute('referrerpolicy')).toBe('no-referrer');
    expect(frame.getAttribute('srcdoc')).toContain('Content-Security-Policy');
    expect(frame.getAttribute('srcdoc')).toContain('<h1>Hello</h1>');
  });

  it('takes a pick only from its own frame, with the current size', async () => {
    const { onPicked } = mount([]);
    const frame = (await screen.findByTitle(/Design canvas/)) as HTMLIFrameElement;
    const picked = { type: 'vantrel-design', kind: 'picked', selector: 'h1', tag: 'h1', text: 'Hello', rect: { x: 1, y: 2, width: 3, height: 4 } };
    await post(picked, window);
    await post({ ...picked, rect: null }, frame.contentWindow);
    expect(onPicked).not.toHaveBeenCalled();
    await post(picked, frame.contentWindow);
    expect(onPicked).toHaveBeenCalledWith({ selector: 'h1', tag: 'h1', text: 'Hello', rect: { x: 1, y: 2, width: 3, height: 4 }, size: 'desktop' });
  });

  it('draws pins with the panel numbering at the reported places, hiding those scrolled away', async () => {
    mount([comment('bare', null, 0), comment('b', target('p', 'desktop'), 2), comment('a', target('h1', 'mobile'), 1), comment('far', target('div', 'desktop'), 3)]);
    const frame = (await screen.findByTitle(/Design canvas/)) as HTMLIFrameElement;
    const rect = (y: number) => ({ x: 100, y, width: 40, height: 20 });
    await post({ type: 'vantrel-design', kind: 'pins', pins: [{ id: 'a', rect: rect(300) }, { id: 'b', rect: rect(105) }, { id: 'far', rect: rect(5000) }], height: 6000, scrollY: 100 }, frame.contentWindow);
    const first = await screen.findByRole('img', { name: 'Comment 1: note a' });
    const second = screen.getByRole('img', { name: 'Comment 2: note b' });
    expect([first.style.left, first.style.top]).toEqual(['130px', '190px']);
    expect(second.style.top).toBe('0px');
    expect(screen.queryByRole('img', { name: /note far/ })).toBeNull();
    expect(screen.queryByRole('img', { name: /note bare/ })).toBeNull();
  });

  it('shows a page it cannot load in the frame\'s place', async () => {
    const store = new VantrelStore(fake_client({ artifactContent: () => { throw new Error('Artifact html-1 is gone'); } }));
    render(
      <StoreProvider store={store}>
        <DesignCanvas version={version} size={{ name: 'desktop', width: 1440, height: 900 }} network={false} fixed picking={false} openComments={[]} pinNumbers={new Map()} onPicked={() => {}} />
      </StoreProvider>,
    );
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Artifact html-1 is gone'));
    expect(screen.queryByTitle(/Design canvas/)).toBeNull();
  });
});
