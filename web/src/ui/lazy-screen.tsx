import { useEffect, useState, type ComponentType, type ReactNode } from 'react';

export interface LazyScreen<P> {
  (props: P): ReactNode;
  /** Starts fetching the chunk; a failure is left for the first real use to show. */
  preload(): void;
}

/** Holds the place of a chunk still on its way: empty and marked busy, no spinner to flash. */
export function QuietFallback() {
  return <div className="app__loading" aria-busy="true" data-vantrel-loading />;
}

/**
 * A screen fetched as its own chunk on first use. A failed fetch throws into
 * the screen's error boundary, and only a new mount (its "Reload this screen",
 * another route) fetches again, so a lost network never turns into a loop.
 * `placeholder` stands in while the chunk is on its way.
 */
export function lazy_screen<P extends object>(
  load: () => Promise<ComponentType<P>>,
  placeholder: ReactNode = <QuietFallback />,
): LazyScreen<P> {
  return make_lazy(load, placeholder, true);
}

/**
 * A part of a drawn screen (a pane, a panel) fetched as its own chunk: nothing
 * in its place while it is on its way, the focus left where it is when it
 * comes, and a failure thrown into the nearest boundary as a screen's is.
 */
export function lazy_part<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  return make_lazy(load, null, false);
}

function make_lazy<P extends object>(
  load: () => Promise<ComponentType<P>>,
  placeholder: ReactNode,
  handsOnFocus: boolean,
): LazyScreen<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const fetch_chunk = () => {
    pending ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    );
    return pending;
  };
  const Screen = (props: P) => {
    const [state, setState] = useState<{ component: ComponentType<P> | null; failure: unknown }>(() => ({
      component: loaded,
      failure: null,
    }));
    useEffect(() => {
      if (state.component || state.failure) return;
      let live = true;
      fetch_chunk().then(
        (component) => live && setState({ component, failure: null }),
        (failure: unknown) => live && setState({ component: null, failure }),
      );
      return () => {
        live = false;
      };
    }, [state]);
    // A focus sent to the view while its chunk was on its way (no heading yet) goes on to the heading.
    useEffect(() => {
      const view = document.getElementById('main-view');
      if (!handsOnFocus || !state.component || !view || document.activeElement !== view) return;
      const heading = view.querySelector<HTMLElement>('h1, h2');
      if (!heading) return;
      if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
      heading.focus();
    }, [state.component]);
    if (state.failure) throw state.failure;
    const Loaded = state.component;
    return Loaded ? <Loaded {...props} /> : placeholder;
  };
  Screen.preload = () => void fetch_chunk().catch(() => {});
  return Screen;
}
