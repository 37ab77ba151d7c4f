import { useRef, type KeyboardEvent } from 'react';

import { command_label } from './keys';

export type ConversationTab = 'crew' | 'solo' | 'chat';

const TABS: readonly { id: ConversationTab; label: string; title: string }[] = [
  { id: 'crew', label: 'Crew', title: 'A lead plans the work and runs helpers' },
  { id: 'solo', label: 'Solo', title: 'One agent, one chat' },
  { id: 'chat', label: 'Chat', title: 'Just you and the model you pick: no project, no agents' },
];

export function ConversationTabs({ tab, onTab }: { tab: ConversationTab; onTab: (tab: ConversationTab) => void }) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (e: KeyboardEvent, i: number) => {
    const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
    if (step === 0) return;
    e.preventDefault();
    const next = (i + step + TABS.length) % TABS.length;
    refs.current[next]?.focus();
    onTab(TABS[next]!.id);
  };
  return (
    <div className="conversation-tabs" role="tablist" aria-label="Crew, Solo or Chat">
      {TABS.map((t, i) => (
        <button
          key={t.id}
          ref={(el) => {
            refs.current[i] = el;
          }}
          type="button"
          role="tab"
          className="conversation-tabs__tab"
          aria-selected={tab === t.id}
          tabIndex={tab === t.id ? 0 : -1}
          title={t.title}
          onClick={() => onTab(t.id)}
          onKeyDown={(e) => onKeyDown(e, i)}
        >
          {t.label}
          <kbd className="conversation-tabs__key">{`${command_label()}${i + 1}`}</kbd>
        </button>
      ))}
    </div>
  );
}
