import { StrictMode, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';

// Tests (unit and in a browser) wait for this marker on <html> before they look.
export const BOOT_MARKER = 'ready';

export function VantrelRoot() {
  useEffect(() => {
    document.documentElement.dataset.vantrelBoot = BOOT_MARKER;
  }, []);
  return <main className="boot">Vantrel</main>;
}

// The page's entry calls this once with the mount element of index.html.
export function boot(container: HTMLElement): Root {
  const root = createRoot(container);
  root.render(
    <StrictMode>
      <VantrelRoot />
    </StrictMode>,
  );
  return root;
}
