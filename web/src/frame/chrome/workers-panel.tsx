import { useState } from 'react';

import { preset_options } from '../../model/model-refs';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import type { VantrelStore } from '../../store/store';
import { Badge, Button } from '../../ui';
import { named_worker_line, roster_summary, slot_status, slots_summary } from './workers-texts';
import { ErrorLine } from '../../ui/error-line';

const PRESET_TIP = 'Applies at once to tasks that start from now on; a task already under way keeps its preset.';

export function WorkersPanel() {
  const store = useVantrelStore();
  const preset = useStoreSelector((s) => s.preset);
  const presets = useStoreSelector((s) => s.presets);
  const workers = useStoreSelector((s) => s.workers);
  const roster = useStoreSelector((s) => s.roster);
  const tasks = useStoreSelector((s) => s.tasks);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // One action at a time: every control waits for the running one.
  const run = (action: (s: VantrelStore) => Promise<void>) => {
    setBusy(true);
    setError(null);
    action(store)
      .catch((failure: unknown) => setError(error_message(failure)))
      .finally(() => setBusy(false));
  };

  const title = (id: string) => tasks.find((t) => t.id === id)?.title || id;
  const cloud = presets?.cloud?.main;
  const options = preset_options(cloud, presets?.presets.filter((p) => !p.builtin) ?? []);
  const named = roster?.workers ?? [];
  const typeName = (id: string) => roster?.types.find((t) => t.id === id)?.name ?? id;

  return (
    <section className="workers" aria-label="Workers">
      <div className="workers__bar">
        {preset !== null && (
          <label className="workers__preset" title={PRESET_TIP}>
            <span>Preset</span>
            <select value={preset} disabled={busy} onChange={(e) => run((s) => s.setPreset(e.target.value))}>
              {options.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
          </label>
        )}
        {workers && <span className="workers__summary">{slots_summary(workers)}</span>}
      </div>
      <ErrorLine error={error} className="workers__error" />
      {workers && (
        <ul className="workers__list" aria-label="Worker slots">
          {workers.workers.map((slot) => {
            const name = `Worker ${slot.slot}`;
            const status = slot_status(slot, title);
            const verb = slot.paused ? 'Resume' : 'Pause';
            return (
              <li key={slot.slot} className="workers__row">
                <Badge tone={slot.paused ? 'warning' : 'success'}>{slot.paused ? 'paused' : 'on'}</Badge>
                <span className="workers__name">{name}</span>
                <span className={`workers__status workers__status--${status.tone}`}>{status.text}</span>
                <Button
                  size="sm"
                  disabled={busy}
                  aria-label={`${verb} ${name}`}
                  onClick={() => run((s) => (slot.paused ? s.resumeWorkers(slot.slot) : s.pauseWorkers(slot.slot)))}
                >
                  {verb}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {named.length > 0 && (
        <section className="workers__named" aria-label="Named workers">
          <h3 className="workers__heading">Named workers</h3>
          <p className="workers__summary">{roster_summary(named)}</p>
          <ul className="workers__list">
            {named.map((w) => {
              const lively = w.running.length > 0 && !w.paused;
              const verb = w.paused ? 'Resume' : 'Pause';
              return (
                <li key={w.id} className="workers__row">
                  <span className={`workers__avatar${lively ? ' workers__avatar--on' : ''}`} aria-hidden="true">
                    {w.avatar.glyph || w.name.slice(0, 1).toUpperCase()}
                  </span>
                  <span className="workers__line">{named_worker_line(w, typeName(w.type))}</span>
                  <Button
                    size="sm"
                    disabled={busy}
                    aria-label={`${verb} ${w.name}`}
                    onClick={() => run((s) => (w.paused ? s.resumeNamedWorker(w.id) : s.pauseNamedWorker(w.id)))}
                  >
                    {verb}
                  </Button>
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </section>
  );
}
