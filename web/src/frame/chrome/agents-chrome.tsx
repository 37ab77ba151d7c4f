import { Button } from '../../ui';
import { usePauseAll } from './controls';
import { StopAllButton } from './stop-all';
import { WorkersPanel } from './workers-panel';
import { ErrorLine } from '../../ui/error-line';

export function PauseAllButton() {
  const pause = usePauseAll();
  if (!pause.available) return null;
  return (
    <>
      <Button title={pause.hint} disabled={pause.busy} onClick={pause.toggle}>
        {pause.label}
      </Button>
      <ErrorLine error={pause.error} className="workers__error" />
    </>
  );
}

/** The agents screen's controls and workers, until that screen takes them in. */
export function AgentsChrome() {
  return (
    <section className="agents-chrome" aria-label="Workers and controls">
      <div className="agents-chrome__bar">
        <PauseAllButton />
        <StopAllButton />
      </div>
      <WorkersPanel />
    </section>
  );
}
