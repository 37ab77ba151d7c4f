import { useEffect, useState } from 'react';

import { preset_pipeline } from '../../model/model-refs';
import { useStoreSelector } from '../../store/hooks';
import { Badge, Button, Spinner } from '../../ui';
import { PanelError, useBusy, usePanelApi } from './panel-frame';

/** Every preset with the one in use; the user's own can be removed when not in use. */
export function PresetsPanel() {
  const { store } = usePanelApi();
  const presets = useStoreSelector((s) => s.presets);
  const [read, setRead] = useState<'reading' | 'none' | 'done' | string>('reading');
  const busy = useBusy();
  useEffect(() => {
    let live = true;
    store.loadPresets().then(
      (list) => live && setRead(list === null ? 'none' : 'done'),
      (e: unknown) => live && setRead(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, [store]);
  // a Supervisor without presets has nothing to show here
  if (read === 'none') return null;
  if (read === 'reading' && !presets) {
    return (
      <p className="settings-panel__muted">
        <Spinner label="Reading the presets…" /> Reading the presets…
      </p>
    );
  }
  if (read !== 'done' && read !== 'reading' && !presets) {
    return (
      <p role="alert" className="settings-panel__error">
        Could not read the presets: {read}
      </p>
    );
  }
  if (!presets) return null;
  const own = presets.presets.filter((p) => !p.builtin);
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Presets</h4>
      <ul className="settings-panel__list" aria-label="Custom presets">
        {presets.presets.map((p) => {
          const inUse = p.name === presets.active;
          return (
            <li key={p.name} className="settings-panel__item">
              <span className="settings-panel__row">
                <strong>{p.label || p.name}</strong>
                {inUse && <Badge tone="success">In use</Badge>}
                {!p.builtin && <span className="settings-panel__muted">Yours, on {p.base}</span>}
              </span>
              {p.description && <span className="settings-panel__muted">{p.description}</span>}
              <span className="settings-panel__muted">{preset_pipeline(p.name, own).tagline}</span>
              <span className="settings-panel__row">
                {!inUse && (
                  <Button
                    size="sm"
                    disabled={busy.busy !== null}
                    onClick={() =>
                      void busy.run(`use-${p.name}`, async () => {
                        await store.setPreset(p.name);
                        await store.loadPresets();
                      })
                    }
                  >
                    Use
                  </Button>
                )}
                {!p.builtin && !inUse && (
                  <Button size="sm" variant="danger" disabled={busy.busy !== null} onClick={() => void busy.run(`remove-${p.name}`, () => store.deletePreset(p.name))}>
                    Remove
                  </Button>
                )}
              </span>
            </li>
          );
        })}
      </ul>
      <PanelError error={busy.error} />
    </div>
  );
}
