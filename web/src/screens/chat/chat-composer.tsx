import { useMemo, useRef, useState, type ClipboardEvent, type FormEvent, type KeyboardEvent, type RefObject } from 'react';
import type { Chat, ChatModel, Thinking } from '../../api/records/chat';
import { clipboard_images, to_base64 } from '../../conversation/composer/files';
import { sends_on_enter, useBoxText, useCloseOnPressOutside, useFitRows, usePromptBox } from '../../conversation/composer/use-prompt-box';
import {
  another_sees_images,
  attachment_problem,
  CHAT_MODEL_KEY,
  CHAT_TOOLS_KEY,
  chat_model_name,
  chat_placeholder,
  thinking_choice,
  tools_switch,
} from '../../model/chat-texts';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { admit_attachments, chat_file_refusal, chat_text_refusal, chat_file_type, chosen_model, create_body, send_body, type ChatAttachment, type ComposerChoice } from './chat-rules';
import { MailConnections } from './mail-connections';
import { ModelList, ThinkingMenu } from './model-list';
import { read_local, write_local } from '../../store/local-storage';
import { FieldRefusal } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export interface ChatComposerProps {
  models: readonly ChatModel[];
  /** null for a new chat */
  chat: Chat | null;
  /** the chat the reply belongs to */
  onSent: (chatId: string) => void;
  inputRef?: RefObject<HTMLTextAreaElement | null> | undefined;
  /** takes the cursor when drawn, unless the user has put it somewhere */
  focusOnMount?: boolean | undefined;
}

const read_key = read_local;
const write_key = write_local;

const stored_tools = () => read_key(CHAT_TOOLS_KEY) !== '0';

async function read_files(files: readonly File[]): Promise<{ accepted: ChatAttachment[]; note: string | null }> {
  const accepted: ChatAttachment[] = [];
  let note: string | null = null;
  for (const file of files) {
    const refusal = chat_file_refusal(file);
    if (refusal) {
      note ??= refusal;
      continue;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    accepted.push({ name: file.name, mediaType: chat_file_type(file) as ChatAttachment['mediaType'], data: to_base64(bytes) });
  }
  return { accepted, note };
}

type Pop = 'models' | 'thinking' | null;

/** The box of a chat: the model, tools, thinking, mail and attachments go with each message. */
export function ChatComposer({ models, chat, onSent, inputRef, focusOnMount = false }: ChatComposerProps) {
  const store = useVantrelStore();
  const online = useStoreSelector((s) => s.status === 'online');
  const prompt = usePromptBox({ inputRef, refuse: chat_text_refusal, focusOnMount });
  const { text, setText } = prompt;
  const fileRef = useRef<HTMLInputElement>(null);
  const modelButton = useRef<HTMLButtonElement>(null);
  const thinkingButton = useRef<HTMLButtonElement>(null);
  const [pick, setPick] = useState<string | null>(null);
  const [toolsPick, setToolsPick] = useState<boolean | null>(null);
  const [pop, setPop] = useState<Pop>(null);
  const [attachments, setAttachments] = useState<ChatAttachment[]>([]);
  const [note, setNote] = useState<string | null>(null);
  const [mail, setMail] = useState<string[]>([]);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Thinking picks hold for as long as the same models are listed.
  const listKey = models.map((m) => m.ref).join('\n');
  const [picks, setPicks] = useState<{ list: string; levels: Readonly<Record<string, Thinking>> }>({ list: listKey, levels: {} });
  const levels = picks.list === listKey ? picks.levels : {};

  const chosen = chosen_model(models, pick, chat?.model ?? null, read_key(CHAT_MODEL_KEY));
  const model = chosen?.model ?? null;
  const name = chosen ? (model?.name ?? chat_model_name(chosen.ref, chosen.ref === chat?.model ? chat.modelName : null)) : null;
  const toolsOn = toolsPick ?? (chat ? chat.tools : stored_tools());
  const toolsChip = tools_switch(model ?? { tools: true, toolsNote: null }, toolsOn);
  const toolsNote = toolsChip.note ?? model?.toolsNote ?? null;
  const thinking = model ? thinking_choice(model, levels[model.ref] ?? null, chat) : null;
  const thinkingShown = thinking !== null && !thinking.hidden;
  const sight = another_sees_images(models);
  const blocking = useMemo(() => {
    if (!chosen) return null;
    for (const a of attachments) {
      const problem = attachment_problem(
        { name: a.name, type: a.mediaType },
        { modelName: name ?? '', seesImages: model?.seesImages ?? false, anotherSees: sight, tools: toolsOn && !toolsChip.disabled },
      );
      if (problem) return problem;
    }
    return null;
  }, [attachments, chosen, name, model, sight, toolsOn, toolsChip.disabled]);
  const replying = chat?.replying ?? false;
  const canSend = prompt.sendable && chosen !== null && !sending && !replying && blocking === null;

  useCloseOnPressOutside(pop !== null, '.chat-composer__pop-anchor', () => setPop(null));

  const closePop = (back: RefObject<HTMLButtonElement | null>) => {
    setPop(null);
    back.current?.focus();
  };

  const pickModel = (ref: string) => {
    setPick(ref === chat?.model ? null : ref);
    if (!chat) write_key(CHAT_MODEL_KEY, ref);
    closePop(modelButton);
  };

  const pickThinking = (level: Thinking) => {
    if (!model) return;
    setPicks({ list: listKey, levels: { ...levels, [model.ref]: level } });
    store.setChatModelThinking({ ref: model.ref, choice: level }).catch(() => {});
    closePop(thinkingButton);
  };

  const toggleTools = () => {
    const next = !toolsOn;
    setToolsPick(next);
    write_key(CHAT_TOOLS_KEY, next ? '1' : '0');
  };

  const take = async (files: readonly File[]) => {
    if (files.length === 0) return;
    const { accepted, note: problem } = await read_files(files);
    setNote(problem);
    setAttachments((held) => admit_attachments(held, accepted));
  };

  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = Array.from(e.clipboardData?.files ?? []);
    if (files.length === 0) {
      if (e.clipboardData) void clipboard_images(e.clipboardData).then(take);
      return;
    }
    e.preventDefault();
    void take(files);
  };

  const send = async () => {
    if (!canSend || !chosen) return;
    const choice: ComposerChoice = {
      text: text.trim(),
      attachments,
      model: chosen.ref,
      tools: toolsOn,
      toolsDisabled: toolsChip.disabled,
      thinking: thinkingShown ? thinking.level : null,
      thinkingPicked: model !== null && model.ref in levels,
      mail,
    };
    setSending(true);
    setError(null);
    try {
      const reply = chat ? await store.api.sendChatMessage(chat.id, send_body(choice, chat)) : await store.api.createChat(create_body(choice));
      write_key(CHAT_MODEL_KEY, chosen.ref);
      setText('');
      setAttachments([]);
      setNote(null);
      setPick(null);
      setMail([]);
      onSent(reply.chat.id);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setSending(false);
    }
  };

  const stop = () => {
    if (!chat) return;
    setError(null);
    store.api.stopChat(chat.id).catch((e: unknown) => setError(error_message(e)));
  };

  const onKey = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Escape' && pop !== null) {
      e.preventDefault();
      setPop(null);
      return;
    }
    if (sends_on_enter(e)) {
      e.preventDefault();
      void send();
    }
  };

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (replying) stop();
    else void send();
  };

  const placeholder = online ? chat_placeholder(name) : 'Waiting for the Supervisor…';
  const rows = useFitRows(prompt.ref, text, placeholder, 1);
  useBoxText(prompt.ref, text);
  const switched = chat && pick !== null && pick !== chat.model ? (model?.name ?? chat_model_name(pick)) : null;
  const gone = chat?.modelGone && chosen?.ref === chat.model ? chat.modelGone : null;

  return (
    <form className="chat-composer" aria-label={chat ? 'Message' : 'New chat'} onSubmit={onSubmit}>
      {attachments.length > 0 && (
        <ul className="chat-composer__attachments" aria-label="Attachments">
          {attachments.map((a, i) => (
            <li key={`${a.name}:${i}`} className="chat-chip chat-chip--file">
              <span>{a.name}</span>
              <button
                type="button"
                className="chat-chip__remove"
                aria-label={`Remove ${a.name}`}
                onClick={() => setAttachments((held) => held.filter((_, j) => j !== i))}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <textarea
        ref={prompt.ref}
        className="chat-composer__box"
        data-vantrel-prompt
        aria-label={chat ? 'Message' : 'New chat'}
        rows={rows}
        placeholder={placeholder}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={onKey}
        onPaste={onPaste}
        aria-invalid={prompt.refusal !== null}
        aria-describedby={prompt.refusal ? prompt.refusalId : undefined}
      />
      <FieldRefusal id={prompt.refusalId} text={prompt.refusal} />
      <div className="chat-composer__bar">
        <div className="chat-composer__pop-anchor">
          <button
            ref={modelButton}
            type="button"
            className="chat-chip chat-chip--model"
            aria-label={`Model: ${name ?? 'none'}. Change`}
            title={model?.memoryNote}
            aria-haspopup="listbox"
            aria-expanded={pop === 'models'}
            onClick={() => setPop(pop === 'models' ? null : 'models')}
          >
            {name ?? 'Pick a model'} <span aria-hidden>▾</span>
          </button>
          {pop === 'models' && <ModelList models={models} current={chosen?.ref ?? null} onPick={pickModel} onClose={() => closePop(modelButton)} />}
        </div>
        <button
          type="button"
          className="chat-chip"
          aria-pressed={toolsOn && !toolsChip.disabled}
          title={toolsNote ?? undefined}
          disabled={toolsChip.disabled}
          onClick={toggleTools}
        >
          {toolsChip.label}
        </button>
        {thinkingShown && (
          <div className="chat-composer__pop-anchor">
            <button
              ref={thinkingButton}
              type="button"
              className="chat-chip"
              aria-expanded={pop === 'thinking'}
              disabled={thinking.fixed}
              onClick={() => setPop(pop === 'thinking' ? null : 'thinking')}
            >
              {thinking.label}
            </button>
            {pop === 'thinking' && model && (
              <ThinkingMenu levels={model.thinkingModes} current={thinking.level} deepNote={model.deepNote} onPick={pickThinking} onClose={() => closePop(thinkingButton)} />
            )}
          </div>
        )}
        <MailConnections chatId={chat?.id ?? null} pending={mail} onPending={setMail} />
        <button type="button" className="chat-chip" onClick={() => fileRef.current?.click()}>
          {toolsOn && !toolsChip.disabled ? 'Attach files' : 'Attach images or text files'}
        </button>
        <input
          ref={fileRef}
          type="file"
          multiple
          hidden
          aria-hidden
          tabIndex={-1}
          onChange={(e) => {
            const files = Array.from(e.target.files ?? []);
            e.target.value = '';
            void take(files);
          }}
        />
        <span className="chat-composer__spacer" />
        {replying ? (
          <button type="submit" className="v-btn v-btn--danger v-btn--sm">
            Stop
          </button>
        ) : (
          <button type="submit" className="v-btn v-btn--primary v-btn--sm" disabled={!canSend} aria-busy={sending || undefined}>
            Send
          </button>
        )}
      </div>
      {switched && <p className="chat-composer__note">{`From your next message: ${switched}`}</p>}
      {toolsNote && <p className="chat-composer__note">{toolsNote}</p>}
      {thinkingShown && thinking.note && <p className="chat-composer__note">{thinking.note}</p>}
      {note && <p className="chat-composer__note" role="status">{note}</p>}
      <ErrorLine error={blocking} className="chat-composer__block" />
      {gone && <p className="chat-composer__warning" role="status">{gone}</p>}
      <ErrorLine error={error} className="chat-composer__error" />
    </form>
  );
}
