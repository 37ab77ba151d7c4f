import { useCallback, useEffect, useRef, useState } from 'react';

import { task_session_id, type Task } from '../../api/records/task';
import type { TaskMode } from '../../model/records';
import { check_acceptance_checks, check_prompt } from '../../model/validators';
import { error_message } from '../../store/hooks';
import type { VantrelStore } from '../../store/store';
import { background_prompt, classify_input } from '../input/classify';
import { KEY_ACTION_EVENT } from '../input/key-actions';
import { parse_slash_command } from '../input/parse-command';
import { send_prompt } from '../input/prompt-send';
import type { Shown } from './chips';
import type { GoToTable } from './go-to';
import type { ModelChoice } from './model-chooser';
import { check_lines, write_json, REPO_KEY, type TextStorage } from './prompt-text';
import type { Attachments } from './use-attachments';

export interface ComposerSendOptions {
  store: VantrelStore;
  storage: () => TextStorage;
  online: boolean;
  goTo: GoToTable;
  att: Attachments;
  checks: string;
  session: Task | null;
  repo: string | null;
  mode: TaskMode;
  bypassOn: boolean;
  startsBypass: boolean;
  priority: number;
  model: ModelChoice | null;
  crew: { lead: string } | null;
  onCreated: (task: Task) => void;
  onRewind: (() => void) | null;
  /** puts text in the box (or a function of what is typed) */
  setValue: (text: string | ((typed: string) => string)) => void;
  /** the box after a sent text: empty, the caret at its start */
  clearBox: () => void;
  /** after a sent prompt: the checks and the attachments go */
  clearExtras: () => void;
  remember: (text: string) => void;
}

/**
 * What Send does with the box's text: a prompt starts a task or continues the session, a command
 * runs, a "/name" opens its screen; while the engine is out of reach a prompt is held and sent once
 * it is back. Returns whether the text went.
 */
export function useComposerSend(o: ComposerSendOptions) {
  const { store, storage, online, goTo, att, checks, session, repo, mode, bypassOn, startsBypass, priority, model, crew, onCreated, onRewind, setValue, clearBox, clearExtras, remember } = o;
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const [held, setHeld] = useState<string | null>(null);
  const shellArmed = useRef(false);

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
      clearBox();
      clearExtras();
      if (background) setNote(`${task.id} runs in the background in ${task.repo || repo || 'no project'}; /tasks lists it`);
      else onCreated(task);
    },
    [att, checks, session, store, bypassOn, mode, repo, priority, startsBypass, model, crew, remember, clearBox, clearExtras, storage, onCreated],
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
        clearBox();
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
        clearBox();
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
    [busy, checks, online, goTo, sendPrompt, store, session, repo, mode, remember, clearBox, setValue, onCreated, onRewind],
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
  }, [online, held, busy, setValue]);

  useEffect(() => {
    const acted = (event: Event) => {
      const action = (event as CustomEvent<unknown>).detail;
      if (action === 'chat:fastMode') void sendRef.current('/fast');
      else if (typeof action === 'string' && action.startsWith('command:')) void sendRef.current(`/${action.slice(8)}`);
    };
    window.addEventListener(KEY_ACTION_EVENT, acted);
    return () => window.removeEventListener(KEY_ACTION_EVENT, acted);
  }, []);

  return {
    send,
    busy,
    note,
    error,
    held,
    cancelHeld: () => setHeld(null),
    shown,
    dismissShown: () => setShown(null),
  };
}
