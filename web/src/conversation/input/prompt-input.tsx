import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';

import type { Task } from '../../api/records/task';
import type { TaskSession } from '../../api/records/session';
import type { CommandResult as ShellReply } from '../../api/records/task-tools';
import { shell_info } from '../../desktop/shell';
import type { TaskMode } from '../../model/records';
import { useStoreSelector, useVantrelStore, error_message } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button } from '../../ui';
import { useVimPrompt } from '../vim/use-vim-prompt';
import { SLASH_COMMANDS, slash_suggestions, type PlaybookRef, type SlashSuggestion } from './classify';
import { parse_keybindings } from './keybindings';
import { keybindings_text, KEY_ACTION_EVENT } from './key-actions';
import { apply_mention, mention_at, mention_suggestions, type MentionSuggestion } from './mentions';
import { send_prompt } from './prompt-send';
import type { CommandResult } from './run-command';
import './prompt-input.css';

/**
 * The prompt box: classifies what is typed and runs it. Props:
 * - `session`: the open session's newest task, or null for a new task;
 * - `repo`: the project a new task or note goes to;
 * - `mode`: the prompt mode tasks start in;
 * - `onCreated`: a new task or turn was made (default: open it);
 * - `onRewind`: opens the rewind chooser (until the session panels fill it, "/rewind" says where it is);
 * - `onClear`: "/clear" (default: home);
 * - `label`, `placeholder`, `inputRef`: the box's texts and a handle on it.
 */
export interface PromptInputProps {
  session?: Task | null;
  repo?: string | null;
  mode?: TaskMode;
  onCreated?: (task: Task) => void;
  onRewind?: (() => void) | null;
  onClear?: () => void;
  label?: string;
  placeholder?: string;
  inputRef?: RefObject<HTMLTextAreaElement | null>;
}

type Shown =
  | { kind: 'result'; result: Exclude<CommandResult, { kind: 'clear' | 'rewind' | 'open' }> }
  | { kind: 'shell'; reply: ShellReply };

const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};

function Highlighted({ text, indices }: { text: string; indices: readonly number[] }): ReactNode {
  if (indices.length === 0) return text;
  const hits = new Set(indices);
  const out: ReactNode[] = [];
  let i = 0;
  for (const ch of text) {
    out.push(hits.has(i) ? <b key={i} className="prompt-input__hit">{ch}</b> : ch);
    i += ch.length;
  }
  return out;
}

function ResultPanel({ shown, onDismiss }: { shown: Shown; onDismiss: () => void }) {
  let title: string;
  let body: ReactNode = null;
  if (shown.kind === 'shell') {
    const r = shown.reply;
    title = `! ${r.command} · exit ${r.exitCode}${r.timedOut ? ' (timed out)' : ''}`;
    const parts = [r.note, r.output === '' ? '(no output)' : r.output, r.truncated ? '… (output cut)' : null].filter(Boolean);
    body = <pre>{parts.join('\n')}</pre>;
  } else if (shown.result.kind === 'note') {
    title = '';
  } else if (shown.result.kind === 'panel') {
    title = shown.result.title;
    body = <pre>{shown.result.lines.join('\n')}</pre>;
  } else {
    title = 'Pick an earlier session';
    body = (
      <ul className="prompt-input__sessions">
        {shown.result.sessions.map((s: TaskSession) => (
          <li key={s.id}>
            <a href={`#/tasks/${encodeURIComponent(s.latestTaskId || s.id)}`}>{s.title}</a>{' '}
            <span className="prompt-input__desc">{`${s.repo} · ${s.state.replaceAll('_', ' ')}`}</span>
          </li>
        ))}
      </ul>
    );
  }
  const name = shown.kind === 'shell' ? 'Shell command output' : title || 'Command result';
  return (
    <section className="prompt-input__panel" aria-label={name}>
      <div className="prompt-input__panel-head">
        {/* A note is its own heading: no empty title row above it. */}
        {shown.kind === 'result' && shown.result.kind === 'note' ? (
          <p className="prompt-input__note prompt-input__panel-text">{shown.result.text}</p>
        ) : (
          <h3 className="prompt-input__panel-title">{title}</h3>
        )}
        <Button variant="ghost" size="sm" aria-label="Dismiss" onClick={onDismiss}>
          ×
        </Button>
      </div>
      {body}
    </section>
  );
}

export function PromptInput({
  session = null,
  repo = null,
  mode = 'auto_edit',
  onCreated = (task) => open_task(task.id),
  onRewind = null,
  onClear = () => {
    window.location.hash = '#/';
  },
  label,
  placeholder,
  inputRef,
}: PromptInputProps) {
  const store = useVantrelStore();
  const online = useStoreSelector((s) => s.status === 'online');
  const ownRef = useRef<HTMLTextAreaElement | null>(null);
  const boxRef = inputRef ?? ownRef;
  const [value, setValue] = useState('');
  const [caret, setCaret] = useState(0);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const shellArmed = useRef(false);
  const projectRepo = session?.repo || repo;

  const settings = useKeyedQuery(online ? 'input-settings' : null, async (s) => s.inputSettings());
  const vimOn = settings.data?.editorMode === 'vim';
  const keyText = keybindings_text(settings.data?.keybindings);
  const keyProblems = useMemo(
    () => (keyText === null ? [] : parse_keybindings(keyText, { shell: shell_info() !== null }).problems),
    [keyText],
  );

  const slashOn = /^\s*\/[A-Za-z0-9_.:-]*$/.test(value);
  const playbooks = useKeyedQuery(online && slashOn && projectRepo ? `playbooks:${projectRepo}` : null, async (s) =>
    s.playbooks(projectRepo ?? undefined),
  );
  const mention = mention_at(value, caret);
  const files = useKeyedQuery(online && mention && projectRepo ? `repo-files:${projectRepo}` : null, async (s) =>
    s.repoFiles(projectRepo!),
  );
  const tickets = useKeyedQuery(online && mention && store.hasTickets ? 'mention-tickets' : null, async (s) =>
    s.listTickets({ status: 'active', limit: 200 }),
  );

  const commands: SlashSuggestion[] = useMemo(() => {
    if (!slashOn) return [];
    const refs: PlaybookRef[] = (playbooks.data?.playbooks ?? []).map((p) => ({ name: p.name, description: p.description, inputs: p.inputs }));
    return slash_suggestions(value, SLASH_COMMANDS, refs);
  }, [slashOn, value, playbooks.data]);
  const mentionQuery = mention?.query ?? null;
  const mentions: MentionSuggestion[] = useMemo(() => {
    if (mentionQuery === null) return [];
    const list = (tickets.data?.tickets ?? []).map((t) => ({ number: t.number, subject: t.subject }));
    return mention_suggestions(mentionQuery, { tickets: list, files: files.data?.files ?? [] });
  }, [mentionQuery, tickets.data, files.data]);

  const place_caret = useCallback(
    (at: number) => {
      setCaret(at);
      requestAnimationFrame(() => boxRef.current?.setSelectionRange(at, at));
    },
    [boxRef],
  );

  const take = useCallback(
    (text: string) => {
      setValue(text);
      place_caret(text.length);
    },
    [place_caret],
  );

  const send = useCallback(
    async (text: string, background = false) => {
      if (busy || text.trim() === '') return;
      setBusy(true);
      setNote(null);
      setError(null);
      try {
        const out = await send_prompt(text, { store, session, repo, mode, shellArmed: shellArmed.current }, background);
        if (out.kind === 'keep') {
          if (out.note) setNote(out.note);
          if (text.trim().startsWith('!') && out.note?.endsWith('Send it again to run it.')) shellArmed.current = true;
          return;
        }
        setValue('');
        setCaret(0);
        if (out.kind === 'cleared') {
          setShown(null);
          if (out.note) setNote(out.note);
        } else if (out.kind === 'shell') setShown({ kind: 'shell', reply: out.reply });
        else if (out.kind === 'created') onCreated(out.task);
        else {
          const r = out.result;
          if (r.kind === 'clear') onClear();
          else if (r.kind === 'open') open_task(r.taskId);
          else if (r.kind === 'rewind') {
            if (onRewind) onRewind();
            else setNote('Choose the checkpoint to go back to in the session view');
          } else setShown({ kind: 'result', result: r });
        }
      } catch (e) {
        setError(error_message(e));
      } finally {
        setBusy(false);
      }
    },
    [busy, store, session, repo, mode, onCreated, onClear, onRewind],
  );

  const vim = useVimPrompt({
    enabled: vimOn,
    remaps: settings.data?.vimInsertModeRemaps,
    inputRef: boxRef,
    onChange: (v) => setValue(v),
    onSubmit: () => void send(boxRef.current?.value ?? value),
  });

  // Bound keys elsewhere in the app arrive as actions for this box.
  const sendRef = useRef(send);
  sendRef.current = send;
  useEffect(() => {
    const acted = (event: Event) => {
      const action = (event as CustomEvent<unknown>).detail;
      if (action === 'chat:fastMode') void sendRef.current('/fast');
      else if (typeof action === 'string' && action.startsWith('command:')) void sendRef.current(`/${action.slice(8)}`);
    };
    window.addEventListener(KEY_ACTION_EVENT, acted);
    return () => window.removeEventListener(KEY_ACTION_EVENT, acted);
  }, []);

  const choose_mention = (s: MentionSuggestion) => {
    const box = boxRef.current;
    const r = apply_mention(value, box?.selectionStart ?? caret, s);
    setValue(r.value);
    place_caret(r.cursor);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (vim.onKeyDown(e)) return;
    const composing = e.nativeEvent.isComposing || e.keyCode === 229;
    if (e.key === 'Tab' && !e.shiftKey && mentions[0]) {
      e.preventDefault();
      choose_mention(mentions[0]);
    } else if ((e.key === 'b' || e.key === 'B') && e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      void send(value, true);
    } else if (e.key === 'Tab' && !e.shiftKey && commands[0]) {
      e.preventDefault();
      take(`/${commands[0].name} `);
    } else if (e.key === 'Enter' && !e.shiftKey && !composing) {
      e.preventDefault();
      void send(value);
    }
  };

  const boxLabel = label ?? (session ? 'Reply in this session' : 'Describe a new task');
  const hint =
    placeholder ??
    (session
      ? 'Reply to continue this session: it builds on the work so far…'
      : 'Ask Vantrel to do something…  / playbooks, @ files, # note, Ctrl+B background');
  const rows = Math.min(8, Math.max(2, value.split('\n').length));

  return (
    <form
      className="prompt-input"
      aria-label={session ? 'Reply' : 'New task'}
      onSubmit={(e) => {
        e.preventDefault();
        void send(value);
      }}
    >
      {commands.length > 0 && (
        <div role="group" aria-label="Commands">
          <div className="prompt-input__list-title">Commands</div>
          <ul className="prompt-input__list" role="listbox" aria-label="Commands">
            {commands.map((c, i) => (
              <li
                key={`${c.kind}:${c.name}`}
                role="option"
                aria-selected={i === 0}
                className="prompt-input__option"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => take(`/${c.name} `)}
              >
                <span className="prompt-input__name">/{c.name}</span>
                {c.usage && <span className="prompt-input__usage">{c.usage}</span>}
                <span className="prompt-input__desc">
                  {c.description}
                  {i === 0 ? ' · Tab' : ''}
                </span>
              </li>
            ))}
          </ul>
        </div>
      )}
      {mentions.length > 0 && (
        <div role="group" aria-label="Files and tickets">
          <div className="prompt-input__list-title">Files and tickets</div>
          <ul className="prompt-input__list" role="listbox" aria-label="Files and tickets">
            {mentions.map((m, i) => (
              <li
                key={m.insert}
                role="option"
                aria-selected={i === 0}
                className="prompt-input__option"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => choose_mention(m)}
              >
                <span className="prompt-input__name">
                  <Highlighted text={m.label} indices={m.indices} />
                </span>
                <span className="prompt-input__desc">
                  {m.kind === 'doc' ? 'document' : m.kind}
                  {i === 0 ? ' · Tab' : ''}
                </span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="prompt-input__box">
        <textarea
          ref={boxRef}
          className="composer__input"
          data-vantrel-prompt=""
          aria-label={boxLabel}
          placeholder={hint}
          rows={rows}
          value={value}
          onChange={(e) => {
            setValue(e.target.value);
            setCaret(e.target.selectionStart);
            if (error === null) setNote(null);
          }}
          onSelect={(e) => setCaret(e.currentTarget.selectionStart)}
          onKeyUp={(e) => setCaret(e.currentTarget.selectionStart)}
          onClick={(e) => setCaret(e.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
        />
        <div className="prompt-input__tools">
          {vim.label && (
            <span className="prompt-input__chip" data-vim-mode aria-live="polite">
              {vim.label}
            </span>
          )}
          {keyProblems.length > 0 && (
            <span className="prompt-input__chip prompt-input__chip--warn" title={keyProblems.join('\n')}>
              {`Key bindings: ${keyProblems.length} problem${keyProblems.length === 1 ? '' : 's'}`}
            </span>
          )}
          <span className="prompt-input__spacer" />
          <Button type="submit" variant="primary" size="sm" disabled={busy || value.trim() === ''}>
            {busy ? 'Sending' : 'Send'}
          </Button>
        </div>
      </div>
      {note && (
        <p className="prompt-input__note" role="status">
          {note}
        </p>
      )}
      {error && (
        <p className="prompt-input__error" role="alert">
          {error}
        </p>
      )}
      {shown && <ResultPanel shown={shown} onDismiss={() => setShown(null)} />}
    </form>
  );
}
