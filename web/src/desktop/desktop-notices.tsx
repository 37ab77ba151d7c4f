import { useEffect, useRef, useState } from 'react';

import { useVantrelStore } from '../store/hooks';
import { Button } from '../ui';
import { announce } from '../ui/announcer';
import { approval_notice, in_quiet_hours, PendingApprovalTracker } from './approval-notices';
import { AutomationNoticeTracker, push_toast, type NoticeText } from './automation-notices';
import { browser_notify, notify } from './notify';
import { approval_announcement, task_end_announcement, TaskEndTracker } from './spoken-notices';

const TOAST_MS = 10_000;
const page_loaded_at = Date.now();

/** Desktop notifications of new pending approvals (main window only). */
export function ApprovalNotifications() {
  const store = useVantrelStore();
  useEffect(() => {
    const tracker = new PendingApprovalTracker();
    let quiet: readonly string[] = [];
    let asked = false;
    const look = () => {
      const state = store.getState();
      if (state.status !== 'online') return;
      if (!asked) {
        asked = true;
        Promise.resolve()
          .then(() => store.api.getSettings())
          .then(
            (reply) => (quiet = reply.quietHours ?? []),
            () => (quiet = []),
          );
      }
      for (const approval of tracker.take(state.approvals)) {
        if (document.hasFocus() || in_quiet_hours(quiet, new Date())) continue;
        const { title, body } = approval_notice(approval);
        void notify(title, body).then((outcome) => {
          if (outcome === 'unavailable') void browser_notify(title, body);
        });
      }
    };
    look();
    return store.subscribe(look);
  }, [store]);
  return null;
}

/**
 * Says a card that arrives and a task that ends to the screen reader, in the window that has the focus
 * (a notification is for the user who is elsewhere; this is for the one who is here).
 */
export function SpokenNotices() {
  const store = useVantrelStore();
  useEffect(() => {
    const cards = new PendingApprovalTracker();
    const ends = new TaskEndTracker();
    let held: { approvals: unknown; tasks: unknown } = { approvals: null, tasks: null };
    const look = () => {
      const { approvals, tasks, status } = store.getState();
      if (status !== 'online' || (held.approvals === approvals && held.tasks === tasks)) return;
      held = { approvals, tasks };
      const news = [...cards.take(approvals).map(approval_announcement), ...ends.take(tasks).flatMap((t) => task_end_announcement(t) ?? [])];
      if (news.length > 0 && document.hasFocus()) announce(news.join('. '));
    };
    look();
    return store.subscribe(look);
  }, [store]);
  return null;
}

interface Toast extends NoticeText {
  key: number;
}

/** Automation notices: a system notification, else a toast in the page (main window only). */
export function AutomationToasts() {
  const store = useVantrelStore();
  const [toasts, setToasts] = useState<readonly Toast[]>([]);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const tracker = new AutomationNoticeTracker(page_loaded_at);
    let held: unknown = null;
    let key = 0;
    const close = (k: number) => setToasts((list) => list.filter((t) => t.key !== k));
    const look = () => {
      const notices = store.getState().automationNotices;
      if (notices === held) return;
      held = notices;
      for (const text of tracker.take(notices)) {
        void notify(text.title, text.body).then((outcome) => {
          if (outcome === 'native') return;
          const toast = { ...text, key: ++key };
          setToasts((list) => push_toast(list, toast));
          timers.current.set(toast.key, setTimeout(() => close(toast.key), TOAST_MS));
        });
      }
    };
    look();
    const off = store.subscribe(look);
    const pending = timers.current;
    return () => {
      off();
      pending.forEach(clearTimeout);
      pending.clear();
    };
  }, [store]);

  if (toasts.length === 0) return null;
  const dismiss = (k: number) => {
    clearTimeout(timers.current.get(k));
    timers.current.delete(k);
    setToasts((list) => list.filter((t) => t.key !== k));
  };
  return (
    <div className="toasts" aria-live="polite">
      {toasts.map((toast) => (
        <div key={toast.key} className="toast" role="status">
          <div className="toast__title">{toast.title}</div>
          {toast.body && <div className="toast__body">{toast.body}</div>}
          <a className="toast__link" href={`#/automations/${encodeURIComponent(toast.automation)}`}>
            Open {toast.automation}
          </a>
          <Button variant="ghost" size="sm" className="toast__close" aria-label="Close" onClick={() => dismiss(toast.key)}>
            ×
          </Button>
        </div>
      ))}
    </div>
  );
}
