import { useEffect, useState } from 'react';

import { Composer, type ComposerDraft } from '../../conversation/composer/composer';
import { ConversationTabs, type ConversationTab } from '../../conversation/composer/conversation-tabs';
import { NoModelBanner } from '../../conversation/composer/no-model-banner';
import type { TaskMode } from '../../model/records';
import { useCrewLead } from '../../screens/crew/crew-lead';
import { read_tab } from './tab';
import './home-prompt.css';

// The app chooses tabs on its own Ctrl/Cmd+digit keys; a tab picked here goes the same way.
function choose_tab(tab: ConversationTab) {
  const digit = { crew: '1', solo: '2', chat: '3' }[tab];
  window.dispatchEvent(new KeyboardEvent('keydown', { key: digit, ctrlKey: true, bubbles: true }));
}

/** Home: a new task (solo), a crew goal, or the way to a chat. */
export function HomePrompt({
  mode,
  tab,
  onTab = choose_tab,
  onSetMode,
  draft = null,
  onDraftShown,
}: {
  mode: TaskMode;
  tab?: ConversationTab;
  onTab?: (tab: ConversationTab) => void;
  onSetMode?: (mode: TaskMode) => void;
  /** a text for the box (a chat made into a task), put there whenever its key changes */
  draft?: ComposerDraft | null;
  /** the draft is in the box (the composer's own effect ran first): the frame forgets it */
  onDraftShown?: () => void;
}) {
  const lead = useCrewLead();
  useEffect(() => {
    if (draft) onDraftShown?.();
  }, [draft, onDraftShown]);
  const [shown, setShown] = useState<ConversationTab>(() => tab ?? read_tab());
  const current = tab ?? shown;
  const [picked, setPicked] = useState<TaskMode | null>(null);
  return (
    <section className="home-prompt" aria-label="Home" data-slot="Home">
      <NoModelBanner />
      <ConversationTabs
        tab={current}
        onTab={(t) => {
          setShown(t);
          onTab(t);
        }}
      />
      <Composer
        mode={picked ?? mode}
        onSetMode={(m) => {
          setPicked(m);
          onSetMode?.(m);
        }}
        draft={draft}
        crew={current === 'crew' ? { lead: lead.name } : null} />
    </section>
  );
}
