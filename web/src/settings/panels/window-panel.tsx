import { useEffect, useState } from 'react';

import { read_keep_running, write_keep_running } from '../../desktop/supervisor';
import { shell_info } from '../../desktop/shell';
import { useShellPrefs } from '../../desktop/shell-prefs';
import { error_message } from '../../store/hooks';
import { ErrorLine } from '../../ui/error-line';

function Check({ label, help, checked, disabled, onChange }: { label: string; help: React.ReactNode; checked: boolean; disabled?: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="settings-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>
        <span className="settings-check__label">{label}</span>
        <span className="settings-check__help">{help}</span>
      </span>
    </label>
  );
}

function KeepRunning() {
  const [keep, setKeep] = useState<boolean | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    read_keep_running().then(
      (r) => live && setKeep(r.keepRunning),
      (e: unknown) => live && setError(error_message(e)),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <>
      <Check
        label="Keep Vantrel running when the window is closed"
        help={
          <>
            Closing the window hides it; Vantrel keeps working in the background and opens at once next time. Quit Vantrel from its tray or
            menu-bar icon (or the app menu) to stop it. A Supervisor you started yourself with <code>vantrel serve</code> is never stopped by the
            app.
          </>
        }
        checked={keep === true}
        disabled={keep === null}
        onChange={(on) => {
          setError(null);
          write_keep_running(on).then(
            (r) => setKeep(r.keepRunning),
            (e: unknown) => setError(error_message(e)),
          );
        }}
      />
      <ErrorLine error={error} className="settings-panel__error" />
    </>
  );
}

/** What the window shows beyond the conversation, kept in the shell preferences. */
export function WindowPanel() {
  const [prefs, setPrefs] = useShellPrefs();
  return (
    <div className="settings-stack">
      {shell_info() !== null && <KeepRunning />}
      <Check
        label="Show the status bar"
        help="The line along the bottom: connection, branch, model, Claude’s window, cost and version. The status pill and the details drawer show the same."
        checked={prefs.statusBar}
        onChange={(on) => setPrefs({ statusBar: on })}
      />
      <Check label="Confetti when a task finishes" help="Never with reduced motion." checked={prefs.confetti} onChange={(on) => setPrefs({ confetti: on })} />
    </div>
  );
}
