import { useEffect, useId, useState } from 'react';
import { Spinner } from '../../ui';
import { useAppearance } from './appearance';

type Mermaid = (typeof import('mermaid'))['default'];

let loading: Promise<Mermaid> | null = null;
// One copy of the diagram library per page, fetched the first time a diagram is drawn.
export function load_mermaid(): Promise<Mermaid> {
  loading ??= import('mermaid').then((m) => m.default);
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

export const SECURE_KEYS = [
  'secure', 'securityLevel', 'startOnLoad', 'maxTextSize', 'suppressErrorRendering', 'maxEdges',
  'htmlLabels', 'dompurifyConfig', 'themeCSS',
] as const;

// Every label goes through the sanitizer, whose parse of an inline handler is itself a
// reported policy violation in this document. Tags other than line breaks are shown as
// text (mermaid's "#lt;" entity), leaving arrows ("<--", "<|--") and "<<annotations>>" alone.
export function inert_source(source: string): string {
  return source.replace(/(?<!<)<(?=[A-Za-z/!?])(?!br\s*\/?>)/gi, '#lt;');
}

let drawings = 0;
// Drawings run one at a time: the library keeps one configuration for the page.
let queue: Promise<unknown> = Promise.resolve();

export function diagram_id(componentId: string): string {
  drawings += 1;
  return `mmd${componentId.replace(/[^a-zA-Z0-9]/g, '')}${drawings}`;
}

export async function draw_diagram(source: string, theme: 'light' | 'dark', id: string): Promise<string> {
  const mermaid = await load_mermaid();
  const run = queue.then(async () => {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      // keys a diagram's own init directive or front matter may not change: HTML labels and the
      // sanitizer's settings would bring inline handlers into this document
      secure: [...SECURE_KEYS],
      theme: theme === 'light' ? 'default' : 'dark',
      htmlLabels: false,
      flowchart: { htmlLabels: false },
    });
    try {
      const { svg } = await mermaid.render(id, inert_source(source));
      return svg;
    } finally {
      // a failed drawing leaves its scratch element behind
      document.getElementById(id)?.remove();
      document.getElementById(`d${id}`)?.remove();
    }
  });
  queue = run.catch(() => {});
  return run;
}

export const svg_data_url = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

type Drawn = { key: string } & ({ svg: string } | { error: string });

/** A diagram drawn as an image, so its own scripts and links never run. */
export function DiagramView({ source }: { source: string }) {
  const theme = useAppearance();
  const componentId = useId();
  const key = `${theme}\u0000${source}`;
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  useEffect(() => {
    let current = true;
    draw_diagram(source, theme, diagram_id(componentId)).then(
      (svg) => current && setDrawn({ key, svg }),
      (error: unknown) => current && setDrawn({ key, error: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      current = false;
    };
  }, [key, source, theme, componentId]);
  if (!drawn || drawn.key !== key) {
    return (
      <div className="mermaid mermaid--drawing">
        <Spinner label="Drawing the diagram" />
      </div>
    );
  }
  if ('error' in drawn) {
    return (
      <div className="mermaid mermaid--failed" role="alert">
        <p>This diagram could not be drawn.</p>
        <pre className="mermaid__error">{drawn.error}</pre>
      </div>
    );
  }
  return (
    <div className="mermaid">
      <img className="mermaid__img" alt="Diagram" src={svg_data_url(drawn.svg)} />
    </div>
  );
}
