import { useEffect, useState } from 'react';
import './level.css';

import { error_message, useVantrelStore } from '../../store/hooks';
import { useBusinessApprovalLevel } from '../../store/screen-hooks';
import { Button, Meter } from '../../ui';
import { level_banner, near_limit_line, type LevelView } from './level';
import { ErrorLine } from '../../ui/error-line';

const REFRESH_MS = 60_000;

/** A project's business approval level while one other than Ask first is in force; nothing otherwise. */
export function ApprovalLevelBanner({ repo, now: nowOf = () => new Date() }: { repo: string; now?: () => Date }) {
  const store = useVantrelStore();
  const level = useBusinessApprovalLevel(repo);
  const [now, setNow] = useState(nowOf);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    const timer = window.setInterval(() => setNow(nowOf()), REFRESH_MS);
    return () => window.clearInterval(timer);
  }, [nowOf]);
  const view = level.data as LevelView | null;
  const banner = level_banner(view, repo, now);
  if (!banner || !view) return null;
  const limit = near_limit_line(view);
  const askFirst = async () => {
    setBusy(true);
    setError(null);
    try {
      await store.api.setBusinessApprovalLevel(repo, { level: 'ask_first' });
      level.reload();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className={`level-banner${banner.tone === 'danger' ? ' level-banner--danger' : ''}`} aria-label={`Approval level of ${repo}`}>
      <p className="v-sr-only" role="status">{banner.announcement}</p>
      <p>
        <strong>{`${banner.headline}.`}</strong> {banner.timeLeft} · {banner.spent}
        {banner.usedUp && ' · The pool is used up, so spending has stopped.'}
      </p>
      {limit && <p className="level-banner__limit">{limit}</p>}
      <Meter value={banner.used} label={`Spend pool used for ${repo}`} tone={banner.usedUp ? 'danger' : banner.nearlyUsed ? 'warning' : 'accent'} />
      <Button size="sm" disabled={busy} onClick={() => void askFirst()}>Switch back to Ask first</Button>
      <ErrorLine error={error} className="level-banner__error" />
    </section>
  );
}
