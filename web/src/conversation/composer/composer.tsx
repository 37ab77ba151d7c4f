import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

import { task_session_id, type Task } from '../../api/records/task';
import type { StartMode } from '../../api/records/projects';
import type { TaskMode } from '../../model/records';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { check_acceptance_checks, check_prompt } from '../../model/validators';
import { Button, FieldRefusal } from '../../ui';
import { apply_mention, type MentionSuggestion } from '../input/mentions';
import { useVimPrompt } from '../vim/use-vim-prompt';
import { AttachmentChips, ResultPanel } from './chips';
import { ComposerTools } from './composer-tools';
import { useGoTo } from './go-to';
import { add_history, held_note, history_step, read_history, read_stored_repo, write_json, HISTORY_KEY, type TextStorage } from './prompt-text';
import { useChatLayout } from '../renderers/appearance';
import { BYPASS_LABEL } from './mode-menu';
import type { ModelChoice } from './model-chooser';
import { ProjectDialog, has_project_dialogs, type ProjectKind } from './project-dialog';
import { SuggestionLists } from './suggestion-lists';
import { useAttachments } from './use-attachments';
import { useComposerSend } from './use-composer-send';
import { hand_focus_to_next_box, is_composing, sends_on_enter, useBoxText, useCarriedText, useFitRows, usePromptBox, type TextCarry } from './use-prompt-box';
import { useSuggestions } from './use-suggestions';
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
  /** the session's text between its dock and this box */
  carry?: TextCarry;
}

const NO_PROJECT_NOTE = 'Vantrel will work on this with its tools. Pick a project only if this is about that project’s code.';
const storage = (): TextStorage => LOCAL_TEXT;
const open_task = (task: Task) => {
  // The new session's box replaces this one once its view has rendered: the keyboard goes on
  // there rather than to the page body.
  hand_focus_to_next_box();
  window.location.hash = `#/tasks/${encodeURIComponent(task.id)}`;
};

/** The prompt history, newest first, kept in local storage; Up and Down step through it. */
function usePromptHistory() {
  const [history, setHistory] = useState<string[]>(() => read_history(storage()));
  const at = useRef(-1);
  const remember = useCallback((input: string) => {
    setHistory((h) => {
      const next = add_history(h, input);
      write_json(storage(), HISTORY_KEY, next);
      return next;
    });
    at.current = -1;
  }, []);
  const step = (direction: 'up' | 'down') => {
    const next = history_step(history, at.current, direction);
    if (next) at.current = next.at;
    return next?.text ?? null;
  };
  const leave = () => {
    at.current = -1;
  };
  return { remember, step, leave };
}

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
  carry,
}: ComposerProps) {
  const chatLayout = useChatLayout();
  const store = useVantrelStore();
  const goTo = useGoTo();
  const online = useStoreSelector((s) => s.status === 'online');
  const repos = useStoreSelector((s) => s.repos);
  const sessionId = session ? task_session_id(session) : null;
  const bypassOn = useStoreSelector((s) => (sessionId ? s.bypassBySession[sessionId] === true : false));
  const prompt = usePromptBox({ inputRef, refuse: check_prompt });
  const { ref: boxRef, text: value, setText: setValue } = prompt;
  const [caret, setCaret] = useState(0);
  const history = usePromptHistory();
  const [checksOpen, setChecksOpen] = useState(false);
  const [checks, setChecks] = useState('');
  const formId = useId();
  const checksRefusal = check_acceptance_checks(checks);
  const [priority, setPriority] = useState(2);
  const [choice, setChoice] = useState<string | null | undefined>(undefined);
  const [model, setModel] = useState<ModelChoice | null>(null);
  const [dialog, setDialog] = useState<ProjectKind | null>(null);
  const [projectNote, setProjectNote] = useState<string | null>(null);
  const lastEscape = useRef(0);
  const firstMode = useRef(mode);
  const [modePicked, setModePicked] = useState(false);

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

  const { settings, keyProblems, commands, mentions } = useSuggestions({ value, caret, repo, online, goTo });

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
    [setValue, place_caret],
  );
  const clearBox = useCallback(() => {
    setValue('');
    setCaret(0);
  }, [setValue]);
  const clearExtras = useCallback(() => {
    setChecks('');
    setChecksOpen(false);
    att.clear();
  }, [att]);

  const sending = useComposerSend({
    store,
    storage,
    online,
    goTo,
    att,
    checks,
    session,
    repo,
    mode,
    bypassOn,
    startsBypass,
    priority,
    model,
    crew,
    onCreated,
    onRewind,
    setValue,
    clearBox,
    clearExtras,
    remember: history.remember,
  });
  const { send, busy } = sending;

  const stepHistory = (direction: 'up' | 'down') => {
    const text = history.step(direction);
    if (text === null) return false;
    put(text);
    return true;
  };

  const vim = useVimPrompt({
    enabled: settings?.editorMode === 'vim',
    remaps: settings?.vimInsertModeRemaps,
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
    const composing = is_composing(e);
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
    } else if (sends_on_enter(e)) {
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
  const chosen = (name: string) => {
    setChoice(name);
    setProjectNote(`This chat will run in ${name}.`);
  };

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

  const rows = useFitRows(boxRef, value, placeholder, chatLayout ? 1 : 2);
  useBoxText(boxRef, value);
  useCarriedText(boxRef, carry, setValue, busy);

  return (
    <form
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
      <SuggestionLists commands={commands} mentions={mentions} onCommand={(c) => put(`/${c.name} `)} onMention={choose_mention} />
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
          onChange={(e) => {
            setValue(e.target.value);
            setCaret(e.target.selectionStart);
            history.leave();
          }}
          onSelect={(e) => setCaret(e.currentTarget.selectionStart)}
          onClick={(e) => setCaret(e.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
          onPaste={att.onPaste}
          aria-invalid={prompt.refusal !== null}
          aria-describedby={prompt.refusal ? prompt.refusalId : undefined}
        />
        <FieldRefusal id={prompt.refusalId} text={prompt.refusal} />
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
        <ComposerTools
          vimLabel={vim.label}
          keyProblems={keyProblems}
          onFiles={(list) => void att.takeFiles(list)}
          online={online}
          mode={mode}
          onCycleMode={onCycleMode}
          onSetMode={(m: TaskMode) => {
            setModePicked(true);
            onSetMode?.(m);
          }}
          allowAutonomous={allowAutonomous}
          sessionId={sessionId}
          bypassDisabled={sm?.bypassDisabled?.reason ?? null}
          startHint={startHint}
          model={model}
          onModel={setModel}
          project={{ session, repo, repos, dialogs: has_project_dialogs(store), onProject: chooseProject, priority, onPriority: setPriority }}
          checksOpen={checksOpen}
          onToggleChecks={() => setChecksOpen((o) => !o)}
          busy={busy}
          canSend={prompt.sendable && checksRefusal === null}
        />
      </div>
      {sending.held !== null && (
        <p className="composer__note" role="status">
          {held_note(sending.held)}{' '}
          <Button size="sm" variant="ghost" onClick={sending.cancelHeld}>Cancel</Button>
        </p>
      )}
      <ErrorLine error={sending.error} className="composer__error" />
      {!session && sm?.suggestion && <p className="composer__note">{sm.suggestion.text}</p>}
      {startsBypass && <p className="composer__note composer__note--danger">{`${sm?.note ?? repo}: this chat starts with ${BYPASS_LABEL}.`}</p>}
      {projectNote && <p className="composer__note" role="status">{projectNote}</p>}
      {sending.note && <p className="composer__note" role="status">{sending.note}</p>}
      {att.note && <p className="composer__note" role="status">{att.note}</p>}
      {sending.shown && <ResultPanel shown={sending.shown} onDismiss={sending.dismissShown} />}
      {dialog && (
        <ProjectDialog
          kind={dialog}
          store={store}
          forMessage
          onClose={() => setDialog(null)}
          onAdded={(name) => {
            void store.refreshRepos().catch(() => {}).then(() => chosen(name));
          }}
          onStartChat={(name) => {
            chosen(name);
            boxRef.current?.focus();
          }}
        />
      )}
    </form>
  );
}
