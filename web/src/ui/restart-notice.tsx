import { type ReactNode, useState } from 'react';

import { RESTART_TEXTS } from '../model/settings-texts';
import { Button } from './button';
import { cx } from './class-names';
import './restart-notice.css';

export interface RestartNoticeProps {
  /** What was saved; the config.toml sentence by default. */
  text?: ReactNode;
  /** Present when the client can restart the Supervisor. */
  restart?: (() => Promise<unknown>) | undefined | null;
  /** Said instead of the button when there is no restart from here. */
  without?: ReactNode;
  className?: string;
}

type Phase = { at: 'idle' } | { at: 'busy' } | { at: 'done' } | { at: 'failed'; message: string };

/** Shown after a change that takes effect only once the Supervisor restarts. */
export function RestartNotice({ text = RESTART_TEXTS.saved, restart, without, className }: RestartNoticeProps) {
  const [phase, setPhase] = useState<Phase>({ at: 'idle' });
  const run = async () => {
    if (!restart) return;
    setPhase({ at: 'busy' });
    try {
      await restart();
      setPhase({ at: 'done' });
    } catch (e) {
      setPhase({ at: 'failed', message: e instanceof Error ? e.message : String(e) });
    }
  };
  const outcome = phase.at === 'done' ? RESTART_TEXTS.done : phase.at === 'failed' ? RESTART_TEXTS.failed(phase.message) : null;
  return (
    // One live region: the outcome line below is announced as it changes.
    <div role="status" className={cx('v-restart-notice', className)}>
      <p>
        {text}
        {!restart && without && <> {without}</>}
      </p>
      {restart && phase.at !== 'done' && (
        <Button size="sm" disabled={phase.at === 'busy'} onClick={() => void run()}>
          {phase.at === 'busy' ? RESTART_TEXTS.busy : RESTART_TEXTS.button}
        </Button>
      )}
      <p className={cx('v-restart-notice__outcome', phase.at === 'failed' && 'v-restart-notice__outcome--failed')}>
        {outcome}
      </p>
    </div>
  );
}
