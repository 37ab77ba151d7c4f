import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { DesignComment, DesignSize, DesignTarget, DesignVersion } from '../../api/records/designs';
import { shell_preview } from '../../desktop/preview';
import { shell_info } from '../../desktop/shell';
import { useArtifactContent } from '../../store/screen-hooks';
import { error_message } from '../../store/hooks';
import { design_preview_document, parse_design_message, type Rect } from './design-preview';
import { size_text } from './design-rules';
import { ErrorLine } from '../../ui/error-line';

export interface DesignCanvasProps {
  version: DesignVersion;
  size: DesignSize;
  network: boolean;
  fixed: boolean;
  picking: boolean;
  /** The open comments, in order. */
  openComments: readonly DesignComment[];
  /** Pin numbers by comment id (the panel's numbering). */
  pinNumbers: ReadonlyMap<string, number>;
  onPicked: (target: DesignTarget) => void;
}

type Source = { kind: 'waiting' } | { kind: 'inline' } | { kind: 'url'; url: string } | { kind: 'failed'; error: string };

function usePreviewSource(doc: string | null, network: boolean): Source {
  const inShell = shell_info() !== null;
  const [source, setSource] = useState<Source>({ kind: 'waiting' });
  useEffect(() => {
    if (doc === null) return;
    if (!inShell) {
      setSource({ kind: 'inline' });
      return;
    }
    // Inside the shell an inline frame would inherit the app's policy and never run the picker.
    let current = true;
    setSource({ kind: 'waiting' });
    shell_preview(doc, network ? 'design-network' : 'design').then(
      (url) => current && setSource({ kind: 'url', url }),
      (error: unknown) => current && setSource({ kind: 'failed', error: error_message(error) }),
    );
    return () => {
      current = false;
    };
  }, [doc, network, inShell]);
  return source;
}

function useContentBox(ref: React.RefObject<HTMLElement | null>): { width: number; height: number } | null {
  const [box, setBox] = useState<{ width: number; height: number } | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver((entries) => {
      const r = entries[0]?.contentRect;
      if (r) setBox({ width: r.width, height: r.height });
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return box;
}

export function DesignCanvas(props: DesignCanvasProps) {
  const content = useArtifactContent(props.version.htmlArtifactId);
  if (content.status === 'loading') return <p className="design-canvas__note">Loading the design</p>;
  if (content.status === 'error') return <ErrorLine error={content.error} className="design-canvas__error" />;
  return <LoadedCanvas {...props} html={content.content} />;
}

function LoadedCanvas({ html, size, network, fixed, picking, openComments, pinNumbers, onPicked }: DesignCanvasProps & { html: string }) {
  const doc = useMemo(() => design_preview_document(html, { network, picker: true }), [html, network]);
  const source = usePreviewSource(doc, network);
  const areaRef = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement>(null);
  const box = useContentBox(areaRef);
  const [located, setLocated] = useState<{ pins: ReadonlyMap<string, Rect | null>; scrollY: number }>({ pins: new Map(), scrollY: 0 });

  const scale = box && box.width > 0 ? Math.min(1, box.width / size.width) : 1;
  const height = fixed || !box || box.height <= 0 ? size.height : Math.max(size.height, Math.floor(box.height / scale));

  const targeted = openComments.filter((c) => c.target !== null);
  const pinsOut = targeted.map((c) => ({
    id: c.id,
    selector: c.target!.selector,
    // a rectangle only means something at the size it was pinned at
    rect: c.target!.size === size.name ? c.target!.rect : null,
  }));
  const pinsKey = JSON.stringify(pinsOut);

  const latest = useRef({ picking, pinsKey, onPicked, sizeName: size.name });
  latest.current = { picking, pinsKey, onPicked, sizeName: size.name };

  const send = (message: object) => frameRef.current?.contentWindow?.postMessage({ type: 'vantrel-design', ...message }, '*');
  const sendPins = () => send({ kind: 'pins', pins: JSON.parse(latest.current.pinsKey) as unknown });

  useEffect(() => {
    send({ kind: 'pick', on: picking });
  }, [picking]);
  useEffect(() => {
    sendPins();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- pinsKey names the pins' content; sendPins is new each render
  }, [pinsKey]);

  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      const frame = frameRef.current?.contentWindow;
      if (!frame || event.source !== frame) return;
      const message = parse_design_message(event.data);
      if (message === null) return;
      if (message.kind === 'picked') {
        const { selector, tag, text, rect } = message;
        latest.current.onPicked({ selector, tag, text, rect, size: latest.current.sizeName });
      } else {
        setLocated({ pins: new Map(message.pins.map((p) => [p.id, p.rect])), scrollY: message.scrollY });
      }
    };
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, []);

  const onLoad = () => {
    send({ kind: 'pick', on: latest.current.picking });
    sendPins();
  };

  const title = `Design canvas, ${size_text(size)}`;
  return (
    <div ref={areaRef} className={`design-canvas${fixed ? ' design-canvas--fixed' : ''}`}>
      {source.kind === 'failed' ? (
        <ErrorLine error={source.error} className="design-canvas__error" />
      ) : (
        <div className="design-canvas__stage" style={{ width: size.width * scale, height: height * scale }}>
          {source.kind === 'waiting' ? (
            <div className="design-canvas__waiting" aria-busy="true" />
          ) : (
            <iframe
              ref={frameRef}
              key={source.kind === 'url' ? source.url : 'inline'}
              className="design-canvas__frame"
              title={title}
              sandbox="allow-scripts"
              referrerPolicy="no-referrer"
              allow=""
              style={{ width: size.width, height, transform: `scale(${scale})` }}
              onLoad={onLoad}
              {...(source.kind === 'url' ? { src: source.url } : { srcDoc: doc })}
            />
          )}
          {targeted.map((c) => {
            const rect = located.pins.get(c.id);
            const n = pinNumbers.get(c.id);
            if (!rect || n === undefined) return null;
            const top = rect.y - located.scrollY;
            if (top < -20 || top > height) return null;
            return (
              <span
                key={c.id}
                className="design-canvas__pin"
                role="img"
                title={c.text}
                aria-label={`Comment ${n}: ${c.text}`}
                style={{ left: (rect.x + rect.width - 10) * scale, top: Math.max(0, top - 10) * scale }}
              >
                {n}
              </span>
            );
          })}
        </div>
      )}
    </div>
  );
}
