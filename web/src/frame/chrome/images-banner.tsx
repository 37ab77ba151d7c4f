import { useState } from 'react';

import type { ImageStatus } from '../../api/records/system';
import { shell_pick_folder } from '../../desktop/pick-folder';
import { shell_info } from '../../desktop/shell';
import { image_banner } from '../../model/settings-texts';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';

export function ImagesBanner() {
  const store = useVantrelStore();
  const images = useStoreSelector((s) => s.images);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // A partial status (an older Supervisor) counts as nothing missing.
  const model = images ? image_banner({ ...images, missing: images.missing ?? [] }) : null;
  if (!model) return null;

  const run = async (call: () => Promise<ImageStatus | null | undefined>) => {
    setBusy(true);
    setError(null);
    try {
      const status = await call();
      if (status) store.trackImages(status);
    } catch (failure) {
      setError(error_message(failure));
    } finally {
      setBusy(false);
    }
  };
  const act = () =>
    run(() => (model.action === 'enable' ? store.api.setAutoImages(true) : store.api.updateImages()));
  const loadFromFile = () =>
    run(async () => {
      const source = await shell_pick_folder('Load sandbox images from a folder');
      return source ? store.api.updateImages(source) : null;
    });
  const offline = model.tone !== 'info' && model.action === 'retry';

  return (
    <div role="status" aria-label="Sandbox images" className={`imagesbanner imagesbanner--${model.tone}`}>
      <div className="imagesbanner__row">
        <p className="imagesbanner__text">{error ?? model.text}</p>
        <div className="imagesbanner__actions">
          {model.action && (
            <Button size="sm" variant="primary" disabled={busy} onClick={() => void act()}>
              {model.action === 'enable' ? 'Turn on' : 'Retry'}
            </Button>
          )}
          {offline && shell_info() !== null && (
            <Button size="sm" disabled={busy} onClick={() => void loadFromFile()}>
              Load from file…
            </Button>
          )}
          {offline ? (
            <a className="imagesbanner__link" href="#/settings/about">
              Why? Check connection
            </a>
          ) : (
            <a className="imagesbanner__link" href="#/settings/system">
              Details
            </a>
          )}
        </div>
      </div>
      {model.percent !== null && (
        <progress className="imagesbanner__progress" max={100} value={model.percent} aria-label="Image download" />
      )}
    </div>
  );
}
