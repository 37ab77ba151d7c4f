import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from 'react';

export interface SplitterProps {
  label: string;
  /** Id of the element whose size this splitter sets. */
  controls?: string;
  value: number;
  min: number;
  max: number;
  /** +1 when dragging right grows the value, −1 when it shrinks it. */
  direction?: 1 | -1;
  onChange: (value: number) => void;
  onReset?: () => void;
  onCollapse?: () => void;
  step?: number;
}

/** How far below the minimum a drag must go before it collapses the pane. */
const COLLAPSE_PAST_MIN = 56;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export function Splitter({ label, controls, value, min, max, direction = 1, onChange, onReset, onCollapse, step = 16 }: SplitterProps) {
  const stopDrag = useRef<(() => void) | null>(null);
  const latest = useRef({ onChange, onCollapse, min, max, direction });
  latest.current = { onChange, onCollapse, min, max, direction };

  useEffect(() => () => stopDrag.current?.(), []);

  const startDrag = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    stopDrag.current?.();
    const startX = event.clientX;
    const startValue = value;
    let collapsed = false;
    const move = (e: globalThis.PointerEvent) => {
      if (collapsed) return;
      const now = latest.current;
      const next = startValue + now.direction * (e.clientX - startX);
      if (now.onCollapse && next < now.min - COLLAPSE_PAST_MIN) {
        collapsed = true;
        now.onCollapse();
        return;
      }
      now.onChange(Math.round(clamp(next, now.min, now.max)));
    };
    const stop = () => {
      document.body.classList.remove('v-resizing');
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', stop);
      window.removeEventListener('pointercancel', stop);
      stopDrag.current = null;
    };
    document.body.classList.add('v-resizing');
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', stop);
    window.addEventListener('pointercancel', stop);
    stopDrag.current = stop;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const by = direction * step * (event.shiftKey ? 4 : 1);
    let next: number;
    if (event.key === 'ArrowRight') next = value + by;
    else if (event.key === 'ArrowLeft') next = value - by;
    else if (event.key === 'Home') next = min;
    else if (event.key === 'End') next = max;
    else if (event.key === 'Enter') {
      event.preventDefault();
      onReset?.();
      return;
    } else return;
    event.preventDefault();
    onChange(clamp(next, min, max));
  };

  return (
    <div
      className="v-splitter"
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label={label}
      aria-controls={controls}
      aria-valuenow={Math.round(value)}
      aria-valuemin={min}
      aria-valuemax={max}
      title={`${label}: drag, or double-click to reset`}
      onPointerDown={startDrag}
      onDoubleClick={() => onReset?.()}
      onKeyDown={onKeyDown}
    />
  );
}
