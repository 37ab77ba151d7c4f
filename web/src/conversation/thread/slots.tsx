import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { memory_chip_text, parse_memory_notes } from '../../model/memory-notes';
import type { Approval, Artifact, Task } from '../../model/records';
import { ApprovalCard } from '../cards/approval-card';

export interface MemoryChipFacts {
  text: string;
  notes: { text: string; auto: boolean }[];
}

/** What screens further up plug into the thread; each has a plain default so the thread stands alone. */
export interface ThreadSlots {
  approvalCard: (approval: Approval, task: Task | undefined) => ReactNode;
  planCard: (artifact: Artifact, fallback: ReactNode) => ReactNode;
  /** "Settings › …" places named in a text, with where each opens */
  settingsLinks: (text: string) => { place: string; href: string }[];
  /** the memory notes an artifact's text lists, or null when it lists none */
  memoryChip: (artifactText: string) => MemoryChipFacts | null;
  avatar: (task: Task) => ReactNode;
  /** the pet in a working or paused session's status line, with its verb for a turn; null: a dot and "Working…" */
  mascot: { draw: (mood: 'working' | 'paused') => ReactNode; verb: (turn: number) => string } | null;
}

export const DEFAULT_SLOTS: ThreadSlots = {
  approvalCard: (approval, task) => <ApprovalCard approval={approval} task={task} inline />,
  planCard: (_artifact, fallback) => fallback,
  settingsLinks: () => [],
  memoryChip: (text) => {
    const notes = parse_memory_notes(text);
    if (notes.length === 0) return null;
    return { text: memory_chip_text(notes.length), notes: notes.map((n) => ({ text: n.text, auto: n.kind === 'memory_auto' })) };
  },
  avatar: () => null,
  mascot: null,
};

const SlotsContext = createContext<ThreadSlots>(DEFAULT_SLOTS);

/** Give it the same `slots` object while they stay the same: every item of the thread reads them. */
export function ThreadSlotsProvider({ slots, children }: { slots: Partial<ThreadSlots>; children?: ReactNode }) {
  const outer = useContext(SlotsContext);
  const value = useMemo(() => ({ ...outer, ...slots }), [outer, slots]);
  return <SlotsContext.Provider value={value}>{children}</SlotsContext.Provider>;
}

export const useThreadSlots = () => useContext(SlotsContext);

/** What the session view lets items inside a thread do: reply when a new turn may start, stop while it may not. */
export interface ThreadActions {
  reply?: ((text: string) => void) | undefined;
  stop?: ((taskId: string) => void) | undefined;
}

const ActionsContext = createContext<ThreadActions | null>(null);
export const ThreadActionsProvider = ActionsContext.Provider;
export const useThreadActions = () => useContext(ActionsContext);

// Read once by the thread view, so items do not each watch the document for the layout.
const ChatLayoutContext = createContext(false);
export const ChatLayoutProvider = ChatLayoutContext.Provider;
export const useChatItems = () => useContext(ChatLayoutContext);
