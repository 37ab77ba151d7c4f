import { kill_switch_banner, kill_switch_by } from '../../model/work-texts';
import { Button } from '../../ui';
import { useStopAll } from './controls';

export const hh_mm = (at: string) => {
  const d = new Date(at);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
};

const Square = () => <span className="chrome-square" aria-hidden="true" />;

export function StopAllButton({ size = 'md' }: { size?: 'md' | 'sm' }) {
  const stop = useStopAll();
  if (stop.engaged) {
    return (
      <Button size={size} variant="primary" onClick={() => stop.ask('release')}>
        Start again
      </Button>
    );
  }
  return (
    <Button size={size} variant="danger" title="Stop every agent and cut sandbox networking (SEC-15)" onClick={() => stop.ask('engage')}>
      <Square />
      Stop all
    </Button>
  );
}

/** Shown in every window, detached ones too, while the kill switch is engaged. */
export function StopBanner() {
  const stop = useStopAll();
  if (!stop.engaged || !stop.killSwitch) return null;
  const by = kill_switch_by(stop.killSwitch, hh_mm);
  return (
    <div role="alert" aria-label="Stop all" className="stopbanner">
      <Square />
      <p className="stopbanner__text">
        <strong>{kill_switch_banner(stop.killSwitch)}</strong>
        {by && ` · stopped ${by}`}
      </p>
      <Button size="sm" onClick={() => stop.ask('release')}>
        Start…
      </Button>
    </div>
  );
}
