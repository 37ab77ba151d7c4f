import { useEffect, useRef, useState } from 'react';

import { TASK_MODES, mode_description, mode_glyph, mode_label } from '../../model/modes';
import type { TaskMode } from '../../model/records';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Icon } from '../../ui';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { shift_label } from './keys';

export const BYPASS_LABEL = 'Bypass permissions';
export const BYPASS_DESCRIPTION =
  'allows the agent’s in-sandbox permission asks without pausing; merges, pushes, deploys, posts and new folders still ask';
export const BYPASS_WARNING = [
  'The agent in this chat will no longer pause for permission to run commands in its sandbox.',
  'Still enforced: the hardline blocklist, the sandbox itself, and your approval for anything that leaves it (merges, pushes, deploys, posts, tickets, money) and for new folders on your machine.',
  'Every allowed action is noted in the chat and recorded in the audit log.',
].join(' ');

const MENU_ORDER: TaskMode[] = ['ask', 'plan', 'auto_edit', 'autonomous'];
const known = new Set(TASK_MODES.map(([m]) => m));

export interface ModeMenuProps {
  mode: TaskMode;
  onCycle?: () => void;
  onSet: (mode: TaskMode) => void;
  allowAutonomous?: boolean;
  sessionId?: string | null;
  /** why bypass cannot be turned on for this project */
  bypassDisabled?: string | null;
  startHint?: string | null;
}

export function ModeMenu({ mode, onSet, allowAutonomous = false, sessionId = null, bypassDisabled = null, startHint = null }: ModeMenuProps) {
  const store = useVantrelStore();
  const bypass = useStoreSelector((s) => (sessionId ? s.bypassBySession[sessionId] === true : false));
  const [asking, setAsking] = useState(false);
  const [web, setWeb] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const selectRef = useRef<HTMLSelectElement>(null);

  useEffect(() => {
    if (sessionId) void store.loadBypass(sessionId);
  }, [store, sessionId]);

  // A mode changed from elsewhere while bypass is on turns bypass off as well.
  const lastMode = useRef(mode);
  useEffect(() => {
    if (lastMode.current !== mode && bypass && sessionId) store.setSessionBypass(sessionId, false).catch(() => {});
    lastMode.current = mode;
  }, [mode, bypass, sessionId, store]);

  const choose = async (value: string) => {
    if (value === 'bypass') {
      setWeb(false);
      setError(null);
      setAsking(true);
      return;
    }
    const next = value as TaskMode;
    if (bypass && sessionId) {
      lastMode.current = next;
      await store.setSessionBypass(sessionId, false).catch(() => {});
    }
    onSet(next);
  };

  const confirm = async () => {
    if (!sessionId) return;
    setBusy(true);
    setError(null);
    try {
      if (mode !== 'auto_edit') {
        lastMode.current = 'auto_edit';
        onSet('auto_edit');
      }
      await store.setSessionBypass(sessionId, true, web);
      setAsking(false);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  const label = bypass ? BYPASS_LABEL : mode_label(mode);
  const description = bypass ? BYPASS_DESCRIPTION : mode_description(mode);
  const title = `${label}: ${description}. ${shift_label()}Tab to cycle.${startHint ? ` ${startHint}.` : ''}`;
  const bypassTitle = !sessionId
    ? 'Send the first message, then turn it on for the chat'
    : (bypassDisabled ?? BYPASS_DESCRIPTION);

  return (
    <span className="mode-menu" title={title}>
      {/* the glyph characters are missing from the UI font, so the app's icons draw them */}
      <span className="mode-menu__glyph" aria-hidden="true" data-glyph={bypass ? '⏵⏵⏵' : mode_glyph(mode)}>
        <Icon name={bypass ? 'bolt' : 'mode'} />
      </span>
      <select
        ref={selectRef}
        className="mode-menu__select"
        aria-label={`${label} mode`}
        value={bypass ? 'bypass' : mode}
        onChange={(e) => void choose(e.target.value)}
      >
        {MENU_ORDER.filter((m) => known.has(m)).map((m) => (
          <option key={m} value={m} disabled={m === 'autonomous' && !allowAutonomous && mode !== 'autonomous'}>
            {mode_label(m)}
          </option>
        ))}
        <option disabled value="">
          ──────────
        </option>
        <option value="bypass" disabled={!sessionId || bypassDisabled !== null} title={bypassTitle}>
          {BYPASS_LABEL}
        </option>
      </select>
      {asking && (
        <ConfirmDialog
          title="Turn on Bypass permissions?"
          message={BYPASS_WARNING}
          confirmLabel="Turn on Bypass permissions"
          danger
          busy={busy}
          error={error}
          onConfirm={() => void confirm()}
          onCancel={() => setAsking(false)}
        >
          <label className="mode-menu__web">
            <input type="checkbox" checked={web} onChange={(e) => setWeb(e.target.checked)} /> Also allow every public website for
            this chat’s tasks (private addresses stay refused)
          </label>
        </ConfirmDialog>
      )}
    </span>
  );
}
