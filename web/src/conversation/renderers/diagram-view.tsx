import { useEffect, useId, useState } from 'react';
import { Spinner } from '../../ui';
import { useAppearance } from './appearance';

type Mermaid = (typeof import('mermaid'))['default'];
type Purify = (typeof import('dompurify'))['default'];

let loading: Promise<{ mermaid: Mermaid; purify: Purify }> | null = null;
// One copy of the diagram library per page, fetched the first time a diagram is drawn, with the
// sanitizer its drawings go through.
export function load_mermaid(): Promise<{ mermaid: Mermaid; purify: Purify }> {
  loading ??= Promise.all([import('mermaid'), import('dompurify')]).then(([m, p]) => ({ mermaid: m.default, purify: p.default }));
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
// A sequence diagram's actor menus ("link" and "links") are drawn with an inline click handler,
// written into this document while the library draws; in an image a menu never opens anyway.
const ACTOR_MENU = /^[ \t]*links?[ \t]+[^\n:]*:.*$/gm;
const SEQUENCE = /^\s*sequenceDiagram\b/m;

export function inert_source(source: string): string {
  const inert = source.replace(/(?<!<)<(?=[A-Za-z/!?])(?!br\s*\/?>)/gi, '#lt;');
  return SEQUENCE.test(inert) ? inert.replace(ACTOR_MENU, '') : inert;
}

/**
 * The drawing with no event handler, script or script URL left in it, whatever the library let
 * through; its labels' HTML stays, as the library's own strict setting keeps it.
 */
export function clean_svg(purify: Purify, svg: string): string {
  return purify.sanitize(svg, { ADD_TAGS: ['foreignobject'], ADD_ATTR: ['dominant-baseline'], HTML_INTEGRATION_POINTS: { foreignobject: true } });
}

let drawings = 0;
// Drawings run one at a time: the library keeps one configuration for the page.
let queue: Promise<unknown> = Promise.resolve();

export function diagram_id(componentId: string): string {
  drawings += 1;
  return `mmd${componentId.replace(/[^a-zA-Z0-9]/g, '')}${drawings}`;
}

export async function draw_diagram(source: string, theme: 'light' | 'dark', id: string): Promise<string> {
  const { mermaid, purify } = await load_mermaid();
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
      return clean_svg(purify, svg);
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
