import { useEffect, useRef, type KeyboardEvent } from 'react';
import type { ChatModel, Thinking } from '../../api/records/chat';
import { chat_model_groups, THINKING_LABELS } from '../../model/chat-texts';

const NO_MODEL = 'No model can answer right now. Connect Claude or Codex, or add a model server in Settings.';

/** Arrow keys, Home and End move between the items of a pop-up list. */
function move_focus(e: KeyboardEvent<HTMLElement>, selector: string) {
  const items = Array.from(e.currentTarget.querySelectorAll<HTMLElement>(selector));
  const at = items.indexOf(document.activeElement as HTMLElement);
  const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 }[e.key];
  if (to === undefined || items.length === 0) return false;
  e.preventDefault();
  items[(to + items.length) % items.length]?.focus();
  return true;
}

/** The listbox "Models": cloud models, then the user's own. */
export function ModelList({ models, current, onPick, onClose }: {
  models: readonly ChatModel[];
  current: string | null;
  onPick: (ref: string) => void;
  onClose: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const some = models.length > 0;
  // Again when the models arrive after the list opened: the focus was on the empty list, and the
  // arrow keys would then start from the top instead of from the current model.
  const opened = useRef(false);
  useEffect(() => {
    const el = box.current;
    if (opened.current && document.activeElement !== el) return;
    opened.current = true;
    (el?.querySelector<HTMLElement>('[aria-selected="true"]') ?? el?.querySelector<HTMLElement>('[role="option"]') ?? el)?.focus();
  }, [some]);
  if (models.length === 0) {
    return (
      <div ref={box} className="chat-pop chat-models" role="listbox" aria-label="Models" tabIndex={-1} onKeyDown={(e) => e.key === 'Escape' && onClose()}>
        <p className="chat-pop__empty">{NO_MODEL}</p>
      </div>
    );
  }
  return (
    <div
      ref={box}
      className="chat-pop chat-models"
      role="listbox"
      aria-label="Models"
      tabIndex={-1}
      onKeyDown={(e) => {
        if (move_focus(e, '[role="option"]')) return;
        if (e.key === 'Escape' || e.key === 'Tab') {
          if (e.key === 'Escape') e.preventDefault();
          onClose();
        }
      }}
    >
      {chat_model_groups(models).map((group) => (
        <div key={group.label} role="group" aria-label={group.label} className="chat-models__group">
          <div className="chat-models__heading" aria-hidden>
            {group.label}
          </div>
          {group.models.map((m) => (
            <div
              key={m.ref}
              role="option"
              tabIndex={-1}
              aria-selected={m.ref === current}
              className="chat-models__option"
              onClick={() => onPick(m.ref)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || e.key === ' ') {
                  e.preventDefault();
                  onPick(m.ref);
                }
              }}
            >
              <span className="chat-models__name">{m.name}</span>
              {m.line && <span className="chat-models__line">{m.line}</span>}
              {m.seesImages && <span className="chat-models__tag">sees images</span>}
              {m.memoryNote && <span className="chat-models__memory">{m.memoryNote}</span>}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}

/** The menu "Thinking": the model's levels, the deep one with its note. */
export function ThinkingMenu({ levels, current, deepNote, onPick, onClose }: {
  levels: readonly Thinking[];
  current: Thinking;
  deepNote: string | null;
  onPick: (level: Thinking) => void;
  onClose: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.querySelector<HTMLElement>('[aria-checked="true"]')?.focus();
  }, []);
  return (
    <div
      ref={box}
      className="chat-pop chat-thinking"
      role="menu"
      aria-label="Thinking"
      onKeyDown={(e) => {
        if (move_focus(e, '[role="menuitemradio"]')) return;
        if (e.key === 'Escape' || e.key === 'Tab') {
          if (e.key === 'Escape') e.preventDefault();
          onClose();
        }
      }}
    >
      {levels.map((level) => (
        <button
          key={level}
          type="button"
          role="menuitemradio"
          tabIndex={-1}
          aria-checked={level === current}
          className="chat-thinking__item"
          onClick={() => onPick(level)}
        >
          <span>{THINKING_LABELS[level]}</span>
          {level === 'deep' && deepNote && <span className="chat-thinking__note">{deepNote}</span>}
        </button>
      ))}
    </div>
  );
}
