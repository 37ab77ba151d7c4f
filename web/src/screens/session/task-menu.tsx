import { useCallback, useEffect, useRef, useState } from 'react';
import type { PushRequest } from '../../api/records/task-tools';
import { push_lines } from '../../conversation/input/command-texts';
import type { Task } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { ConfirmDialog, trap_tab } from '../../ui';
import { useDismiss } from './use-dismiss';

// The task's menu in the details pane: pause, stop, push, open its pull request.

export function TaskMenu({ task }: { task: Task }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(false);
  const [push, setPush] = useState<{ lines: string[] } | { error: string } | null>(null);
  const [discard, setDiscard] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(open, box, close);
  const askPush = async () => {
    setOpen(false);
    try {
      const reply: PushRequest = await store.api.requestPush(task.id, {});
      setPush({ lines: push_lines(reply) });
    } catch (e) {
      setPush({ error: error_message(e) });
    }
  };
  return (
    <div className="task-menu" ref={box}>
      <button ref={button} type="button" className="v-btn v-btn--ghost v-btn--sm" aria-label="Task actions" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        ⋯
      </button>
      {open && (
        <div className="task-menu__list" role="menu">
          <button type="button" role="menuitem" className="task-menu__item" onClick={() => void askPush()} autoFocus>
            Push to remote…
          </button>
          <button
            type="button"
            role="menuitem"
            className="task-menu__item task-menu__item--danger"
            onClick={() => {
              setOpen(false);
              setDiscard(true);
            }}
          >
            Discard task…
          </button>
        </div>
      )}
      {push && <PushDialog push={push} onClose={() => { setPush(null); button.current?.focus(); }} />}
      {discard && (
        <ConfirmDialog
          title="Discard this task?"
          message="Its agent stops and its work is thrown away; this cannot be undone. To keep the work, use Stop instead and resume later."
          confirmLabel="Discard"
          danger
          busy={busy}
          error={error}
          onCancel={() => {
            setDiscard(false);
            setError(null);
          }}
          onConfirm={() => {
            setBusy(true);
            setError(null);
            store.cancelTask(task.id).then(
              () => {
                setBusy(false);
                setDiscard(false);
              },
              (e: unknown) => {
                setBusy(false);
                setError(error_message(e));
              },
            );
          }}
        />
      )}
    </div>
  );
}

function PushDialog({ push, onClose }: { push: { lines: string[] } | { error: string }; onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => box.current?.querySelector<HTMLElement>('button')?.focus(), []);
  const ok = 'lines' in push;
  return (
    <div className="v-dialog-backdrop">
      <div
        ref={box}
        className="v-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={ok ? 'Push to remote' : 'Nothing to push'}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape') onClose();
          if (box.current) trap_tab(e, box.current);
        }}
      >
        <h2 className="v-dialog__title">{ok ? 'Push to remote' : 'Nothing to push'}</h2>
        <div className="v-dialog__body">{ok ? push.lines.map((l, i) => <p key={i}>{l}</p>) : <p>{push.error}</p>}</div>
        <div className="v-dialog__actions">
          <button type="button" className="v-btn v-btn--primary" onClick={onClose}>
            OK
          </button>
        </div>
      </div>
    </div>
  );
}

// ---- the pane ----
