import { useState, useSyncExternalStore } from 'react';

import { update_status_store, type UpdateStatusStore } from '../../desktop/update-status';
import { Button } from '../../ui';
import { update_banner } from '../../desktop/update-banner-model';

const CLASS_TONE = { danger: 'danger', info: 'info', progress: 'info', success: 'info', warning: 'warning' } as const;

export function UpdateBanner({ source = update_status_store }: { source?: UpdateStatusStore }) {
  const view = useSyncExternalStore(source.subscribe, source.getView);
  const [notesOpen, setNotesOpen] = useState(false);
  const model = update_banner(view.status, view.snoozed, view.failure);
  if (!model) return null;
  const has = (a: string) => model.actions.includes(a as never);
  return (
    <div role="status" aria-label="App update" className={`imagesbanner imagesbanner--${CLASS_TONE[model.tone]} updatebanner`}>
      <div className="imagesbanner__row">
        <p className="imagesbanner__text">{model.text}</p>
        <div className="imagesbanner__actions">
          {model.notes && (
            <Button size="sm" variant="ghost" aria-expanded={notesOpen} onClick={() => setNotesOpen((o) => !o)}>
              {notesOpen ? 'Hide notes' : 'What’s new'}
            </Button>
          )}
          {has('update') && (
            <Button size="sm" variant="primary" onClick={() => void source.act('install')}>
              Update now
            </Button>
          )}
          {has('later') && model.version && (
            <Button size="sm" onClick={() => source.snooze(model.version!)}>
              Later
            </Button>
          )}
          {has('cancel') && (
            <Button size="sm" onClick={() => void source.act('cancel')}>
              Stop waiting
            </Button>
          )}
          {has('restart') && (
            <Button size="sm" variant="primary" onClick={() => void source.act('restart')}>
              Restart now
            </Button>
          )}
          {has('details') && (
            <a className="imagesbanner__link" href="#/settings/about">
              Details
            </a>
          )}
        </div>
      </div>
      {model.tone === 'progress' && (
        <progress className="imagesbanner__progress" max={100} aria-label="Update download" {...(model.percent !== null ? { value: model.percent } : {})} />
      )}
      {notesOpen && model.notes && (
        <pre className="updatebanner__notes" aria-label="Release notes">
          {model.notes}
        </pre>
      )}
    </div>
  );
}
