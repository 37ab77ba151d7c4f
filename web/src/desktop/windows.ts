import { read_local_json, write_local } from '../store/local-storage';
import { shell_fetch, shell_info } from './shell';

export const WINDOW_SIZE_KEY = 'vantrel.window.size';
const MIN_SIDE = 420;
const DEFAULT_SIZE = { width: 900, height: 700 } as const;

export interface WindowSize {
  width: number;
  height: number;
}

const usable = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= MIN_SIDE;

/** The size detached windows open at; anything unusable gives 900 by 700. */
export function read_window_size(): WindowSize {
  const stored = read_local_json(WINDOW_SIZE_KEY) as Partial<WindowSize> | undefined;
  if (stored && typeof stored === 'object' && usable(stored.width) && usable(stored.height)) {
    return { width: Math.round(stored.width), height: Math.round(stored.height) };
  }
  return { ...DEFAULT_SIZE };
}

/** Kept only when both sides are at least 420 pixels. */
export function store_window_size(width: number, height: number): void {
  if (!usable(width) || !usable(height)) return;
  write_local(WINDOW_SIZE_KEY, JSON.stringify({ width: Math.round(width), height: Math.round(height) }));
}

export interface ConversationTarget {
  kind: 'task' | 'chat';
  id: string;
}

export interface ScreenPoint {
  x: number;
  y: number;
}

export type WindowOutcome = 'shell' | 'browser' | 'blocked';

const WINDOW_NOT_REMEMBERED = 507;

/** Opens a detached window: the shell's own first, else a browser popup. */
export async function open_detached_window(target: ConversationTarget, place?: ScreenPoint): Promise<WindowOutcome> {
  const size = read_window_size();
  const at = place ? { x: Math.round(place.x), y: Math.round(place.y) } : null;
  if (shell_info()) {
    try {
      const response = await shell_fetch('POST', '/window', {
        body: { kind: target.kind, id: target.id, ...(at ?? {}), width: size.width, height: size.height },
      });
      if (response.ok) return 'shell';
      // The shell's window is open; only its place for the next start was not saved.
      if (response.status === WINDOW_NOT_REMEMBERED) return 'shell';
    } catch {
      // falls through to the popup
    }
  }
  const features = ['popup=yes', `width=${size.width}`, `height=${size.height}`];
  if (at) features.push(`left=${at.x}`, `top=${at.y}`);
  const address = `${location.origin}${location.pathname}#/window/${target.kind}/${encodeURIComponent(target.id)}`;
  return window.open(address, '_blank', features.join(',')) ? 'browser' : 'blocked';
}

export const CONVERSATION_DRAG_TYPE = 'application/x-vantrel-conversation';

/** Marks a sidebar row's drag with the conversation it carries. */
export function set_drag_payload(data: DataTransfer, target: ConversationTarget): void {
  data.setData(CONVERSATION_DRAG_TYPE, JSON.stringify({ kind: target.kind, id: target.id }));
  data.effectAllowed = 'copyMove';
}

export type Platform = 'windows' | 'mac' | 'linux';

export function platform_of(platform: string, userAgent: string): Platform {
  const text = `${platform} ${userAgent}`;
  if (/win/i.test(text)) return 'windows';
  if (/mac|iphone|ipad/i.test(text)) return 'mac';
  return 'linux';
}

export interface WindowBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type DragOutDecision =
  | { open: false; reason: 'unknown-pointer' | 'unknown-bounds' | 'inside' }
  | { open: true; at: ScreenPoint };

const EDGE_SLACK = 12;

/** Whether a row dropped at `pointer` (screen pixels) should open in its own window. */
export function drag_out_decision(pointer: ScreenPoint, bounds: WindowBounds, platform: Platform): DragOutDecision {
  if (!Number.isFinite(pointer.x) || !Number.isFinite(pointer.y) || (pointer.x === 0 && pointer.y === 0)) {
    return { open: false, reason: 'unknown-pointer' };
  }
  // Some Linux window managers report every window at the screen's corner.
  if (bounds.width <= 0 || bounds.height <= 0 || (platform === 'linux' && bounds.x === 0 && bounds.y === 0)) {
    return { open: false, reason: 'unknown-bounds' };
  }
  const inside =
    pointer.x >= bounds.x - EDGE_SLACK &&
    pointer.x <= bounds.x + bounds.width + EDGE_SLACK &&
    pointer.y >= bounds.y - EDGE_SLACK &&
    pointer.y <= bounds.y + bounds.height + EDGE_SLACK;
  if (inside) return { open: false, reason: 'inside' };
  return { open: true, at: { x: pointer.x - 40, y: pointer.y + 16 } };
}
