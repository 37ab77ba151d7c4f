import { act, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ScreenBoundary } from '../desktop/screen-boundary';
import { focus_prompt } from '../frame/app/app-actions';
import { lazy_part, lazy_screen } from './lazy-screen';

function Shown({ what }: { what: string }) {
  return <h1>{what}</h1>;
}

// A chunk that fails to arrive `failures` times, then arrives.
function flaky_chunk(failures: number) {
  const load = vi.fn(async () => {
    if (load.mock.calls.length <= failures) throw new TypeError('Importing a module script failed.');
    return Shown;
  });
  return load;
}

function mount(Lazy: ReturnType<typeof lazy_screen<{ what: string }>>) {
  return render(
    <div>
      <nav>Sidebar</nav>
      <ScreenBoundary name="screen test">
        <Lazy what="Usage" />
      </ScreenBoundary>
    </div>,
  );
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.stubGlobal('fetch', async () => new Response('{}'));
});
afterEach(() => vi.unstubAllGlobals());

describe('a screen in its own chunk', () => {
  it('shows a quiet placeholder, then the screen', async () => {
    let arrive: (c: typeof Shown) => void = () => {};
    const Lazy = lazy_screen(() => new Promise<typeof Shown>((resolve) => (arrive = resolve)));
    mount(Lazy);
    expect(document.querySelector('[data-vantrel-loading]')).toHaveAttribute('aria-busy', 'true');
    expect(document.querySelector('[data-vantrel-loading]')).toBeEmptyDOMElement();
    await act(async () => arrive(Shown));
    expect(screen.getByRole('heading', { name: 'Usage' })).toBeInTheDocument();
  });

  it('a prompt box asked for while its screen is on its way gets the cursor once drawn', async () => {
    let arrive: (c: () => ReactNode) => void = () => {};
    const Lazy = lazy_screen(() => new Promise<() => ReactNode>((resolve) => (arrive = resolve)));
    render(<Lazy />);
    focus_prompt();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    await act(async () => arrive(() => <textarea aria-label="New chat" data-vantrel-prompt="" />));
    await vi.waitFor(() => expect(screen.getByRole('textbox', { name: 'New chat' })).toHaveFocus());
  });

  it('keeps a failed fetch in the screen’s place, and Reload fetches it again', async () => {
    const load = flaky_chunk(1);
    mount(lazy_screen(load));
    expect(await screen.findByRole('heading', { name: 'This screen failed' })).toBeInTheDocument();
    expect(screen.getByText('Importing a module script failed.')).toBeInTheDocument();
    expect(screen.getByText('Sidebar')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Reload this screen' }));
    expect(await screen.findByRole('heading', { name: 'Usage' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it('fetches once for a preload and the use after it; a failed preload leaves the use to fetch again', async () => {
    const once = flaky_chunk(0);
    const Preloaded = lazy_screen(once);
    Preloaded.preload();
    const first = mount(Preloaded);
    expect(await screen.findByRole('heading', { name: 'Usage' })).toBeInTheDocument();
    expect(once).toHaveBeenCalledTimes(1);
    first.unmount();

    const failing = flaky_chunk(1);
    const Retried = lazy_screen(failing);
    Retried.preload();
    await vi.waitFor(() => expect(failing).toHaveBeenCalledTimes(1));
    await act(async () => {});
    mount(Retried);
    expect(await screen.findByRole('heading', { name: 'Usage' })).toBeInTheDocument();
    expect(failing).toHaveBeenCalledTimes(2);
  });

  it('a part leaves its place empty and the focus where it was, and Reload fetches a failed one again', async () => {
    let arrive: (c: typeof Shown) => void = () => {};
    const Part = lazy_part(() => new Promise<typeof Shown>((resolve) => (arrive = resolve)));
    render(
      <main id="main-view" tabIndex={-1}>
        <h1>Session</h1>
        <aside data-testid="pane">
          <Part what="Details" />
        </aside>
      </main>,
    );
    const view = document.getElementById('main-view')!;
    view.focus();
    expect(screen.getByTestId('pane')).toBeEmptyDOMElement();
    await act(async () => arrive(Shown));
    expect(screen.getByRole('heading', { name: 'Details' })).toBeInTheDocument();
    expect(view).toHaveFocus();

    const load = flaky_chunk(1);
    mount(lazy_part(load));
    expect(await screen.findByRole('heading', { name: 'This screen failed' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Reload this screen' }));
    expect(await screen.findByRole('heading', { name: 'Usage' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
