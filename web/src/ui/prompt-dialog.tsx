import { useId, useState, type FormEvent } from 'react';

import { ConfirmDialog } from './confirm-dialog';

export interface PromptDialogProps {
  title: string;
  message?: string;
  /** the entry's label */
  label: string;
  initial?: string;
  confirmLabel: string;
  busy?: boolean;
  error?: string | null;
  /** called with the trimmed text; the confirm button is off while it is blank */
  onConfirm: (text: string) => void;
  onCancel: () => void;
}

/**
 * The page's own question for a line of text, in place of the browser's prompt: a modal dialog the
 * screen reader reads (title, text, a labelled entry and buttons named for what they do), where Enter
 * in the entry confirms and Escape cancels.
 */
export function PromptDialog({ title, message, label, initial = '', confirmLabel, busy, error, onConfirm, onCancel }: PromptDialogProps) {
  const [text, setText] = useState(initial);
  const fieldId = useId();
  const blank = text.trim() === '';
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!blank && !busy) onConfirm(text.trim());
  };
  return (
    <ConfirmDialog
      title={title}
      message={message}
      confirmLabel={confirmLabel}
      tone="primary"
      busy={busy}
      confirmDisabled={blank}
      error={error}
      onCancel={onCancel}
      onConfirm={() => submit()}
    >
      <form className="v-prompt" onSubmit={submit}>
        <label className="v-prompt__label" htmlFor={fieldId}>
          {label}
        </label>
        <input
          id={fieldId}
          className="v-prompt__input"
          value={text}
          autoComplete="off"
          autoFocus
          onFocus={(e) => e.currentTarget.select()}
          onChange={(e) => setText(e.target.value)}
        />
      </form>
    </ConfirmDialog>
  );
}
