import { useState } from 'react';
import type { ChatMessage } from '../../api/records/chat';
import { shell_info } from '../../desktop/shell';
import { open_task_file, save_task_file, type TaskFile } from '../../desktop/task-files';
import { bytes } from '../../model/format';
import { error_message, useVantrelStore } from '../../store/hooks';
import { chat_file_path, opens_safely } from './chat-rules';
import { ErrorLine } from '../../ui/error-line';

type ChatFile = ChatMessage['files'][number];

/** The files a reply made: saved through the shell (or downloaded in a browser), opened only in the shell. */
export function ChatFiles({ chatId, files }: { chatId: string; files: readonly ChatFile[] }) {
  const store = useVantrelStore();
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const inShell = shell_info() !== null;

  const file_of = (name: string): TaskFile => ({
    path: chat_file_path(chatId, name),
    name,
    load: () => store.api.chatFileBytes(chatId, name),
  });

  const act = async (work: () => Promise<string | null | void>, what: 'save' | 'open') => {
    setBusy(true);
    setError(null);
    setSaved(null);
    try {
      const result = await work();
      // A browser's download shows itself; the shell's dialog leaves no trace but its path.
      if (what === 'save' && inShell && typeof result === 'string') setSaved(result);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="chat-files" aria-label={`Files (${files.length})`}>
      <h4 className="chat-files__title">{`Files (${files.length})`}</h4>
      <ul>
        {files.map((f) => (
          <li key={f.name} className="chat-files__row">
            <span className="chat-files__name">{f.name}</span>
            <span className="chat-files__size">{bytes(f.size)}</span>
            {inShell && opens_safely(f.name) && (
              <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} aria-label={`Open ${f.name}`} onClick={() => void act(() => open_task_file(file_of(f.name)), 'open')}>
                Open
              </button>
            )}
            <button type="button" className="v-btn v-btn--ghost v-btn--sm" disabled={busy} aria-label={`Save ${f.name}`} onClick={() => void act(() => save_task_file(file_of(f.name)), 'save')}>
              Save
            </button>
          </li>
        ))}
      </ul>
      {saved && <p className="chat-files__saved" role="status">{`Saved to ${saved}`}</p>}
      <ErrorLine error={error} className="chat-files__error" />
    </section>
  );
}
