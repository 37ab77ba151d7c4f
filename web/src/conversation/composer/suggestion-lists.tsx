import type { SlashSuggestion } from '../input/classify';
import type { MentionSuggestion } from '../input/mentions';

// A press on a suggestion keeps the focus in the box.
const keep_focus = (e: { preventDefault: () => void }) => e.preventDefault();

/** The commands and the files and tickets that fit what is typed; the first is what Tab takes. */
export function SuggestionLists({
  commands,
  mentions,
  onCommand,
  onMention,
}: {
  commands: readonly SlashSuggestion[];
  mentions: readonly MentionSuggestion[];
  onCommand: (c: SlashSuggestion) => void;
  onMention: (m: MentionSuggestion) => void;
}) {
  return (
    <>
      {commands.length > 0 && (
        <div role="group" aria-label="Commands" className="composer__suggest">
          <div className="composer__suggest-title">Commands</div>
          <ul role="listbox" aria-label="Commands">
            {commands.map((c, i) => (
              <li key={`${c.kind}:${c.name}`} role="option" aria-selected={i === 0} onMouseDown={keep_focus} onClick={() => onCommand(c)}>
                <span className="composer__suggest-name">/{c.name}</span>
                {c.usage && <span className="composer__muted">{c.usage}</span>}
                <span className="composer__muted">{c.description}{i === 0 ? ' · Tab' : ''}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {mentions.length > 0 && (
        <div role="group" aria-label="Files and tickets" className="composer__suggest">
          <div className="composer__suggest-title">Files and tickets</div>
          <ul role="listbox" aria-label="Files and tickets">
            {mentions.map((m, i) => (
              <li key={m.insert} role="option" aria-selected={i === 0} onMouseDown={keep_focus} onClick={() => onMention(m)}>
                <span className="composer__suggest-name">{m.label}</span>
                <span className="composer__muted">{m.kind === 'doc' ? 'document' : m.kind}{i === 0 ? ' · Tab' : ''}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
    </>
  );
}
