import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';

import { task_session_id, type Task } from '../../api/records/task';
import type { StartMode } from '../../api/records/projects';
import { shell_info } from '../../desktop/shell';
import { mode_label } from '../../model/modes';
import type { TaskMode } from '../../model/records';
import { task_kind_label } from '../../model/work-texts';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { check_acceptance_checks, check_prompt } from '../../model/validators';
import { Button, FieldRefusal, Icon } from '../../ui';
import { SLASH_COMMANDS, background_prompt, classify_input, slash_suggestions, type PlaybookRef, type SlashSuggestion } from '../input/classify';
import { keybindings_text, KEY_ACTION_EVENT } from '../input/key-actions';
import { parse_keybindings } from '../input/keybindings';
import { apply_mention, mention_at, mention_suggestions, type MentionSuggestion } from '../input/mentions';
import { parse_slash_command } from '../input/parse-command';
import { send_prompt } from '../input/prompt-send';
import { useVimPrompt } from '../vim/use-vim-prompt';
import { AttachmentChips, Popup, ResultPanel, type Shown } from './chips';
import { useGoTo } from './go-to';
import { check_lines, add_history, held_note, history_step, priority_label, read_history, read_stored_repo, write_json, HISTORY_KEY, REPO_KEY, type TextStorage } from './prompt-text';
import { useChatLayout } from '../renderers/appearance';
import { ModeMenu, BYPASS_LABEL } from './mode-menu';
import { ModelChooser, type ModelChoice } from './model-chooser';
import { ProjectDialog, has_project_dialogs, type ProjectKind } from './project-dialog';
import { useAttachments } from './use-attachments';
import './composer.css';
import { LOCAL_TEXT } from '../../store/local-storage';
import { ErrorLine } from '../../ui/error-line';

export interface ComposerDraft {
  key: string;
  text: string;
  noProject?: boolean;
}

export interface ComposerProps {
  defaultRepo?: string | null;
  onCreated?: (task: Task) => void;
  inputRef?: RefObject<HTMLTextAreaElement | null>;
  mode?: TaskMode;
  onCycleMode?: () => void;
  onSetMode?: (mode: TaskMode) => void;
  allowAutonomous?: boolean;
  /** the session's newest task, for its next turn */
  session?: Task | null;
  onRewind?: (() => void) | null;
  draft?: ComposerDraft | null;
  crew?: { lead: string } | null;
  /** the session's agent as the header names it, for the chat layout's placeholder */
  agentName?: string | null;
}

const NO_PROJECT_NOTE = 'Vantrel will work on this with its tools. Pick a project only if this is about that project’s code.';
const storage = (): TextStorage => LOCAL_TEXT;
const PROMPT_BOX = '[data-vantrel-prompt]';
const FOCUS_HANDOVER_MS = 3000;
const open_task = (task: Task) => {
  const before = new Set(document.querySelectorAll(PROMPT_BOX));
  window.location.hash = `#/tasks/${encodeURIComponent(task.id)}`;
  // The new session's box replaces this one once its view has rendered: the keyboard goes on
  // there rather than to the page body, unless the user has put the focus somewhere meanwhile.
  const until = Date.now() + FOCUS_HANDOVER_MS;
  const hand_over = () => {
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected && !before.has(active)) return;
    const next = [...document.querySelectorAll<HTMLElement>(PROMPT_BOX)].find((el) => !before.has(el));
    if (next) return next.focus();
    if (Date.now() < until) requestAnimationFrame(hand_over);
  };
  requestAnimationFrame(hand_over);
};

type Pop = 'mode' | 'model' | 'project' | null;

export function Composer({
  defaultRepo = null,
  onCreated = open_task,
  inputRef,
  mode = 'auto_edit',
  onCycleMode,
  onSetMode,
  allowAutonomous = false,
  session = null,
  onRewind = null,
  draft = null,
  crew = null,
  agentName = null,
}: ComposerProps) {
  const chatLayout = useChatLayout();
  const store = useVantrelStore();
  const goTo = useGoTo();
  const online = useStoreSelector((s) => s.status === 'online');
  const repos = useStoreSelector((s) => s.repos);
  const sessionId = session ? task_session_id(session) : null;
  const bypassOn = useStoreSelector((s) => (sessionId ? s.bypassBySession[sessionId] === true : false));
  const ownRef = useRef<HTMLTextAreaElement | null>(null);
  const boxRef = inputRef ?? ownRef;
  const fileRef = useRef<HTMLInputElement>(null);
  const [value, setValue] = useState('');
  const [caret, setCaret] = useState(0);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const [held, setHeld] = useState<string | null>(null);
  const [history, setHistory] = useState<string[]>(() => read_history(storage()));
  const historyAt = useRef(-1);
  const [checksOpen, setChecksOpen] = useState(false);
  const [checks, setChecks] = useState('');
  const formId = useId();
  const promptRefusal = useMemo(() => check_prompt(value), [value]);
  const checksRefusal = check_acceptance_checks(checks);
  const [priority, setPriority] = useState(2);
  const [choice, setChoice] = useState<string | null | undefined>(undefined);
  const [model, setModel] = useState<ModelChoice | null>(null);
  const [pop, setPop] = useState<Pop>(null);
  const [dialog, setDialog] = useState<ProjectKind | null>(null);
  const [projectNote, setProjectNote] = useState<string | null>(null);
  const shellArmed = useRef(false);
  const lastEscape = useRef(0);
  const firstMode = useRef(mode);
  const [modePicked, setModePicked] = useState(false);
  const rootRef = useRef<HTMLFormElement>(null);

  const att = useAttachments({
    onText: (text) => {
      setValue((v) => (v === '' ? text : `${v}\n${text}`));
    },
  });

  // The project of a new task: an explicit known choice, else the default or the stored one.
  const repo = useMemo(() => {
    if (session) return session.repo;
    if (choice !== undefined) return choice !== null && repos.includes(choice) ? choice : null;
    const stored = read_stored_repo(storage());
    return [defaultRepo, stored].find((r) => r && repos.includes(r)) ?? null;
  }, [session, choice, repos, defaultRepo]);

  useEffect(() => {
    if (!draft) return;
    setValue(draft.text);
    if (draft.noProject) {
      setChoice(null);
      setProjectNote(NO_PROJECT_NOTE);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new key replaces the text
  }, [draft?.key]);

  useEffect(() => {
    if (mode !== firstMode.current) setModePicked(true);
  }, [mode]);

  const startMode = useKeyedQuery<StartMode>(online && repo ? `startMode:${repo}` : null, (s) => s.api.startMode(repo!));
  const sm = startMode.data;
  const startsBypass = !session && !!sm?.bypass && !modePicked && !sm.bypassDisabled;
  const startHint = !modePicked && sm?.note ? sm.note : null;

  // ---- suggestions ----
  const settings = useKeyedQuery(online ? 'input-settings' : null, async (s) => s.api.inputSettings());
  const keyText = keybindings_text(settings.data?.keybindings);
  const keyProblems = useMemo(
    () => (keyText === null ? [] : parse_keybindings(keyText, { shell: shell_info() !== null }).problems),
    [keyText],
  );
  const slashOn = /^\s*\/[A-Za-z0-9_.:-]*$/.test(value);
  const playbooks = useKeyedQuery(online && slashOn && repo ? `playbooks:${repo}` : null, async (s) => s.api.listPlaybooks(repo ?? undefined));
  const mention = mention_at(value, caret);
  const files = useKeyedQuery(online && mention && repo ? `repo-files:${repo}` : null, async (s) => s.api.listRepoFiles(repo!));
  const tickets = useKeyedQuery(online && mention && store.offers('listTickets') ? 'mention-tickets' : null, async (s) =>
    s.api.listTickets({ status: 'active', limit: 200 }),
  );
  const commands: SlashSuggestion[] = useMemo(() => {
    if (!slashOn) return [];
    const refs: PlaybookRef[] = (playbooks.data?.playbooks ?? []).map((p) => ({ name: p.name, description: p.description, inputs: p.inputs }));
    const fromPlaybooks = slash_suggestions(value, [], refs);
    const builtIn = slash_suggestions(value, [...SLASH_COMMANDS, ...goTo.list.map((g) => ({ name: g.name, usage: '', description: g.description }))]);
    return [...fromPlaybooks, ...builtIn];
  }, [slashOn, value, playbooks.data, goTo]);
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
  const put = useCallback(
    (text: string) => {
      setValue(text);
      place_caret(text.length);
    },
    [place_caret],
  );

  const remember = useCallback((input: string) => {
    setHistory((h) => {
      const next = add_history(h, input);
      write_json(storage(), HISTORY_KEY, next);
      return next;
    });
    historyAt.current = -1;
  }, []);

  // ---- sending ----
  const sendPrompt = useCallback(
    async (text: string, prompt: string, background: boolean) => {
      const inputs = att.inputs();
      const checkList = check_lines(checks);
      let task: Task;
      if (session && !background) {
        task = await store.continueSession(task_session_id(session), {
          prompt: att.prompt(prompt),
          mode: bypassOn ? 'auto_edit' : mode,
          checks: checkList,
          ...(inputs ? { attachments: inputs } : {}),
        });
      } else {
        const target = background && session ? session.repo : (repo ?? '');
        task = await store.createTask({
          prompt: att.prompt(prompt),
          ...(inputs ? { attachments: inputs } : {}),
          repo: target,
          priority,
          mode: startsBypass ? 'auto_edit' : mode,
          ...(startsBypass ? { bypass: true } : {}),
          checks: checkList,
          ...(model?.model ? { model: model.model } : {}),
          ...(model?.routing ? { routing: model.routing } : {}),
          ...(crew ? { crew: true } : {}),
        });
        if (!session) write_json(storage(), REPO_KEY, target);
      }
      remember(text);
      setValue('');
      setCaret(0);
      setChecks('');
      setChecksOpen(false);
      att.clear();
      if (background) setNote(`${task.id} runs in the background in ${task.repo || repo || 'no project'}; /tasks lists it`);
      else onCreated(task);
    },
    [att, checks, session, store, bypassOn, mode, repo, priority, startsBypass, model, crew, remember, onCreated],
  );

  const send = useCallback(
    async (raw: string, background = false): Promise<boolean> => {
      const text = raw.trim();
      // a refused text or check list stays in the box with its reason beside it
      if (text === '' || busy || check_prompt(text) !== null || check_acceptance_checks(checks) !== null) return false;
      setNote(null);
      setError(null);
      const input = classify_input(text);
      const bgPrompt = background ? text : background_prompt(text);
      const parsed = input.kind === 'slash' && bgPrompt === null ? parse_slash_command(input.name, input.args) : null;
      const goto = input.kind === 'slash' && input.args === '' && !parsed ? goTo.find(input.name) : null;
      const plain = bgPrompt !== null || input.kind === 'prompt' || (input.kind === 'slash' && !parsed && !goto);
      if (plain && !online && bgPrompt === null) {
        setHeld(text);
        setValue('');
        setCaret(0);
        return true;
      }
      if (goto) {
        setValue('');
        window.location.hash = goto.hash;
        return true;
      }
      setBusy(true);
      try {
        if (plain) {
          if (bgPrompt === '') {
            setNote('Type the prompt after /bg, or press Ctrl+B with it typed');
            return false;
          }
          await sendPrompt(text, bgPrompt ?? text, bgPrompt !== null);
          return true;
        }
        const out = await send_prompt(text, { store, session, repo, mode, shellArmed: shellArmed.current });
        if (out.kind === 'keep') {
          if (out.note) setNote(out.note);
          if (input.kind === 'shell' && out.note?.endsWith('Send it again to run it.')) shellArmed.current = true;
          return false;
        }
        if (input.kind === 'note') remember(text);
        setValue('');
        setCaret(0);
        if (out.kind === 'cleared') {
          setShown(null);
          if (out.note) setNote(out.note);
        } else if (out.kind === 'shell') setShown({ kind: 'shell', reply: out.reply });
        else if (out.kind === 'created') onCreated(out.task);
        else if (out.kind === 'command') {
          const r = out.result;
          if (r.kind === 'clear') window.location.hash = '#/';
          else if (r.kind === 'open') window.location.hash = `#/tasks/${encodeURIComponent(r.taskId)}`;
          else if (r.kind === 'rewind') {
            if (onRewind) onRewind();
            else setNote('Choose the checkpoint to go back to in the session view');
          } else setShown({ kind: 'result', result: r });
        }
        return true;
      } catch (e) {
        setError(error_message(e));
        return false;
      } finally {
        setBusy(false);
      }
    },
    [busy, checks, online, goTo, sendPrompt, store, session, repo, mode, remember, onCreated, onRewind],
  );

  // A held prompt goes once the store is online; a failure puts it back before what was typed since.
  const sendRef = useRef(send);
  sendRef.current = send;
  useEffect(() => {
    if (!online || held === null || busy) return;
    const text = held;
    setHeld(null);
    void sendRef.current(text).then((ok) => {
      if (!ok) setValue((typed) => (typed.trim() === '' ? text : `${text}\n${typed}`));
    });
  }, [online, held, busy]);

  useEffect(() => {
    const acted = (event: Event) => {
      const action = (event as CustomEvent<unknown>).detail;
      if (action === 'chat:fastMode') void sendRef.current('/fast');
      else if (typeof action === 'string' && action.startsWith('command:')) void sendRef.current(`/${action.slice(8)}`);
    };
    window.addEventListener(KEY_ACTION_EVENT, acted);
    return () => window.removeEventListener(KEY_ACTION_EVENT, acted);
  }, []);

  // Pop-ups close on a press outside them.
  useEffect(() => {
    if (pop === null) return;
    const down = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest('.composer__popup-anchor')) setPop(null);
    };
    document.addEventListener('mousedown', down);
    return () => document.removeEventListener('mousedown', down);
  }, [pop]);

  const stepHistory = (direction: 'up' | 'down') => {
    const step = history_step(history, historyAt.current, direction);
    if (!step) return false;
    historyAt.current = step.at;
    put(step.text);
    return true;
  };

  const vim = useVimPrompt({
    enabled: settings.data?.editorMode === 'vim',
    remaps: settings.data?.vimInsertModeRemaps,
    inputRef: boxRef,
    onChange: (v) => setValue(v),
    onSubmit: () => void send(boxRef.current?.value ?? value),
    onHistory: (d) => void stepHistory(d),
  });

  const choose_mention = (s: MentionSuggestion) => {
    const r = apply_mention(value, boxRef.current?.selectionStart ?? caret, s);
    setValue(r.value);
    place_caret(r.cursor);
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (vim.onKeyDown(e)) return;
    const composing = e.nativeEvent.isComposing || e.keyCode === 229;
    const box = e.currentTarget;
    if (e.key === 'Tab' && !e.shiftKey && mentions[0]) {
      e.preventDefault();
      choose_mention(mentions[0]);
    } else if ((e.key === 'b' || e.key === 'B') && e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      void send(value, true);
    } else if (e.key === 'Tab' && !e.shiftKey && commands[0]) {
      e.preventDefault();
      put(`/${commands[0].name} `);
    } else if (e.key === 'Enter' && !e.shiftKey && !composing) {
      e.preventDefault();
      void send(value);
    } else if (e.key === 'ArrowUp' && !composing && !box.value.slice(0, box.selectionStart).includes('\n')) {
      if (stepHistory('up')) e.preventDefault();
    } else if (e.key === 'ArrowDown' && !composing && !box.value.slice(box.selectionEnd).includes('\n')) {
      if (stepHistory('down')) e.preventDefault();
    } else if (e.key === 'Escape' && !composing) {
      const now = Date.now();
      if (value === '' && onRewind && now - lastEscape.current <= 600) {
        e.preventDefault();
        lastEscape.current = 0;
        onRewind();
      } else lastEscape.current = now;
    }
  };

  const chooseProject = (v: string) => {
    if (v === '__new' || v === '__open' || v === '__clone') {
      setDialog(v === '__new' ? 'new' : v === '__open' ? 'open' : 'clone');
      return;
    }
    setChoice(v === '' ? null : v);
    setProjectNote(null);
  };

  const dialogs = has_project_dialogs(store);
  const boxLabel = session ? 'Reply in this session' : crew ? 'Describe the goal for the crew' : 'Describe a new task';
  const placeholder = !online
    ? 'Vantrel is starting: type now, it sends when it is ready'
    : session
      ? chatLayout
        ? `Message ${agentName || 'the agent'}`
        : 'Reply to continue this session: it builds on the work so far…'
      : crew
        ? chatLayout
          ? 'Describe the goal'
          : `Describe the goal. ${crew.lead} will split it into parts if that helps.`
        : 'Ask Vantrel to do something…  / playbooks, @ files, # note, Ctrl+B background';
  const rows = Math.min(8, Math.max(chatLayout ? 1 : 2, value.split('\n').length));
  const hintChip: ReactNode = (
    <>
      {vim.label && <span className="composer__hint-chip" data-vim-mode aria-live="polite">{vim.label}</span>}
      {keyProblems.length > 0 && (
        <span className="composer__hint-chip composer__hint-chip--warn" title={keyProblems.join('\n')}>
          {`Key bindings: ${keyProblems.length} problem${keyProblems.length === 1 ? '' : 's'}`}
        </span>
      )}
    </>
  );

  return (
    <form
      ref={rootRef}
      className={session ? 'composer composer--session' : 'composer'}
      aria-label={session ? 'Reply' : 'New task'}
      data-vantrel-perch="prompt"
      onSubmit={(e) => {
        e.preventDefault();
        void send(value);
      }}
    >
      {att.dragging && (
        <div className="composer__drop" role="status">
          Drop to attach files, folders, images, text or links
        </div>
      )}
      {commands.length > 0 && (
        <div role="group" aria-label="Commands" className="composer__suggest">
          <div className="composer__suggest-title">Commands</div>
          <ul role="listbox" aria-label="Commands">
            {commands.map((c, i) => (
              <li key={`${c.kind}:${c.name}`} role="option" aria-selected={i === 0} onMouseDown={(e) => e.preventDefault()} onClick={() => put(`/${c.name} `)}>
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
              <li key={m.insert} role="option" aria-selected={i === 0} onMouseDown={(e) => e.preventDefault()} onClick={() => choose_mention(m)}>
                <span className="composer__suggest-name">{m.label}</span>
                <span className="composer__muted">{m.kind === 'doc' ? 'document' : m.kind}{i === 0 ? ' · Tab' : ''}</span>
              </li>
            ))}
          </ul>
        </div>
      )}
      <div className="composer__box">
        <AttachmentChips att={att} />
        {att.progress !== null && <p className="composer__muted" role="status">{`Reading the folder… ${att.progress} files`}</p>}
        <textarea
          ref={boxRef}
          className="composer__input"
          data-vantrel-prompt=""
          aria-label={boxLabel}
          placeholder={placeholder}
          rows={rows}
          value={value}
          onChange={(e) => {
            setValue(e.target.value);
            setCaret(e.target.selectionStart);
            historyAt.current = -1;
          }}
          onSelect={(e) => setCaret(e.currentTarget.selectionStart)}
          onClick={(e) => setCaret(e.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
          onPaste={att.onPaste}
          aria-invalid={promptRefusal !== null}
          aria-describedby={promptRefusal ? `${formId}-prompt-refusal` : undefined}
        />
        <FieldRefusal id={`${formId}-prompt-refusal`} text={promptRefusal} />
        {(checksOpen || checksRefusal !== null) && (
          <textarea
            className="composer__checks"
            aria-label="Acceptance checks"
            placeholder="One command per line, like npm test"
            rows={2}
            value={checks}
            aria-invalid={checksRefusal !== null}
            aria-describedby={checksRefusal ? `${formId}-checks-refusal` : undefined}
            onChange={(e) => setChecks(e.target.value)}
          />
        )}
        <FieldRefusal id={`${formId}-checks-refusal`} text={checksRefusal} />
        <div className="composer__tools">
          {hintChip}
          <Button size="sm" variant="ghost" className="composer__tool" aria-label="Attach files" title="Attach files" onClick={() => fileRef.current?.click()}>
            <Icon name="paperclip" />
          </Button>
          <input
            ref={fileRef}
            type="file"
            multiple
            hidden
            aria-label="Attach files"
            onChange={(e) => {
              const list = Array.from(e.target.files ?? []);
              e.target.value = '';
              void att.takeFiles(list);
            }}
          />
          <Popup label="Mode" value={mode_label(mode)} icon={<Icon name="mode" />} open={pop === 'mode'} onOpen={() => setPop('mode')} onClose={() => setPop(null)}>
            <ModeMenu
              mode={mode}
              onCycle={onCycleMode}
              onSet={(m) => {
                setModePicked(true);
                onSetMode?.(m);
              }}
              allowAutonomous={allowAutonomous}
              sessionId={sessionId}
              bypassDisabled={sm?.bypassDisabled?.reason ?? null}
              startHint={startHint}
            />
          </Popup>
          <Popup label="Model and routing" icon={<Icon name="route" />} open={pop === 'model'} disabled={!online} onOpen={() => setPop('model')} onClose={() => setPop(null)}>
            <ModelChooser sessionId={sessionId} value={model} onChange={setModel} disabled={!online} />
          </Popup>
          <Popup label="Project, priority and checks" icon={<Icon name="sliders" />} active={checksOpen} open={pop === 'project'} onOpen={() => setPop('project')} onClose={() => setPop(null)}>
            {session ? (
              <span className="composer__branch" title={`Branch ${session.branch ?? ''}`}>
                {session.kind === 'general' ? task_kind_label(session) : `${session.repo} · ${session.branch ?? ''}`}
              </span>
            ) : (
              <>
                <label className="composer__field">
                  <span>Project</span>
                  <select value={repo ?? ''} onChange={(e) => chooseProject(e.target.value)}>
                    <option value="">No project</option>
                    {repos.map((r) => (
                      <option key={r} value={r}>{`${r} · sandbox`}</option>
                    ))}
                    {dialogs && (
                      <>
                        <option disabled value="__sep">──────────</option>
                        <option value="__new">New project…</option>
                        <option value="__open">Open folder…</option>
                        <option value="__clone">Clone a project…</option>
                      </>
                    )}
                  </select>
                </label>
                <label className="composer__field">
                  <span>Priority</span>
                  <select value={priority} onChange={(e) => setPriority(Number(e.target.value))}>
                    {[0, 1, 2, 3, 4].map((n) => (
                      <option key={n} value={n}>{priority_label(n)}</option>
                    ))}
                  </select>
                </label>
              </>
            )}
            <Button size="sm" variant="ghost" title="Commands that must pass before the work counts as done, like npm test" onClick={() => setChecksOpen((o) => !o)}>
              {checksOpen ? 'Hide checks' : '+ Checks'}
            </Button>
          </Popup>
          <Button size="sm" variant="ghost" className="composer__tool" disabled aria-label="Voice input (coming soon)" title="Voice input (coming soon)">
            <Icon name="mic" />
          </Button>
          <span className="composer__spacer" />
          <Button type="submit" variant="primary" size="sm" disabled={busy || value.trim() === '' || promptRefusal !== null || checksRefusal !== null}>
            {busy ? 'Sending' : 'Send'}
          </Button>
        </div>
      </div>
      {held !== null && (
        <p className="composer__note" role="status">
          {held_note(held)}{' '}
          <Button size="sm" variant="ghost" onClick={() => setHeld(null)}>Cancel</Button>
        </p>
      )}
      <ErrorLine error={error} className="composer__error" />
      {!session && sm?.suggestion && <p className="composer__note">{sm.suggestion.text}</p>}
      {startsBypass && <p className="composer__note composer__note--danger">{`${sm?.note ?? repo}: this chat starts with ${BYPASS_LABEL}.`}</p>}
      {projectNote && <p className="composer__note" role="status">{projectNote}</p>}
      {note && <p className="composer__note" role="status">{note}</p>}
      {att.note && <p className="composer__note" role="status">{att.note}</p>}
      {shown && <ResultPanel shown={shown} onDismiss={() => setShown(null)} />}
      {dialog && (
        <ProjectDialog
          kind={dialog}
          store={store}
          forMessage
          onClose={() => setDialog(null)}
          onAdded={(name) => {
            void store.refreshRepos().catch(() => {}).then(() => {
              setChoice(name);
              setProjectNote(`This chat will run in ${name}.`);
            });
          }}
          onStartChat={(name) => {
            setChoice(name);
            setProjectNote(`This chat will run in ${name}.`);
            boxRef.current?.focus();
          }}
        />
      )}
    </form>
  );
}
