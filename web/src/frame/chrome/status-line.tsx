import { useSyncExternalStore } from 'react';

import { version_mismatch } from '../../api/versions';
import { shell_info } from '../../desktop/shell';
import { update_status_store } from '../../desktop/update-status';
import { is_limited, window_status_item, window_usage_text } from '../../model/claude-windows';
import { money } from '../../model/format';
import { mode_description, mode_glyph, mode_label, mode_shown } from '../../model/modes';
import { ref_kind } from '../../model/model-refs';
import type { TaskMode } from '../../model/records';
import { parked_text, running_count, running_text } from '../../model/figures';
import { cost, last_model } from '../../model/task-states';
import { task_kind_label } from '../../model/work-texts';
import { useNow, useStoreSelector } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Dot, Glyph, ModelBadge, cx } from '../../ui';
import { version_item } from './status-texts';

function Item({ tone, title, label, children }: { tone?: string; title?: string; label?: string; children: React.ReactNode }) {
  return (
    <span className={cx('statusline__item', tone && `statusline__item--${tone}`)} title={title}>
      {label && <span className="v-sr-only">{label}: </span>}
      {children}
    </span>
  );
}

export function StatusLine({ mode, taskId }: { mode: TaskMode; taskId: string | null }) {
  const status = useStoreSelector((s) => s.status);
  const streaming = useStoreSelector((s) => s.streaming);
  const killSwitch = useStoreSelector((s) => s.killSwitch);
  const tasks = useStoreSelector((s) => s.tasks);
  const detail = useStoreSelector((s) => (taskId ? s.details[taskId] : undefined));
  const windows = useStoreSelector((s) => s.windows);
  const parked = useStoreSelector((s) => s.parkedTasks);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const now = useNow(1000);
  const update = useSyncExternalStore(update_status_store.subscribe, update_status_store.getView);
  const about = useKeyedQuery(status === 'online' ? 'about' : null, async (s) => s.api.about());

  const live = status === 'online' && streaming;
  const word = status === 'online' ? (streaming ? 'connected' : 'reconnecting') : status;
  const dot = live ? 'success' : status === 'offline' ? 'danger' : 'warning';
  const task = taskId ? tasks.find((t) => t.id === taskId) : undefined;
  const model = detail ? last_model(detail.steps) : null;
  const running = running_count(tasks);
  const appVersion = shell_info()?.version ?? null;
  const supervisorVersion = about.data?.version ?? null;
  const version = version_item(appVersion ?? supervisorVersion, version_mismatch(appVersion, supervisorVersion), update.status);

  return (
    <footer className="statusline" aria-label="Status line" data-vantrel-perch="status">
      <Item title={live ? 'Live event stream' : undefined}>
        <Dot tone={dot} /> {word}
      </Item>
      {killSwitch?.engaged && (
        <Item tone="danger" title={`Stopped${killSwitch.by ? ` by ${killSwitch.by}` : ''}: no agent runs, sandboxes are offline`}>
          <span aria-hidden="true">■</span> all <strong>stopped</strong>
        </Item>
      )}
      {mode_shown(mode) && (
        <Item>
          <span className="mode-chip" title={`${mode_label(mode)}: ${mode_description(mode)} (Shift+Tab to cycle)`}>
            <Glyph text={mode_glyph(mode)} /> {mode_label(mode)}
          </span>
        </Item>
      )}
      {task && (
        <Item title={task.branch || undefined}>
          {task_kind_label(task)}
          {task.branch ? ` · ${task.branch}` : ''}
        </Item>
      )}
      {model && (
        <Item>
          <ModelBadge kind={ref_kind(model, endpoints)} model={model} />
        </Item>
      )}
      {windows.length === 0 ? (
        <Item>Claude idle</Item>
      ) : (
        windows.map((w) => (
          <Item key={`${w.endpoint}:${w.usageWindow ?? ''}`} tone={is_limited(w) ? 'warning' : undefined} title={window_usage_text(w)}>
            {window_status_item(w, now)}
          </Item>
        ))
      )}
      {parked > 0 && <Item tone="warning">{parked_text(parked)}</Item>}
      <span className="statusline__spacer" />
      {running > 0 && <Item>{running_text(running)}</Item>}
      {task && detail && <Item label="Session cost">{money(cost(detail.steps))}</Item>}
      {version && (
        <a className={cx('statusline__item', 'statusline__version', version.warning && 'statusline__item--warning')} href="#/settings/about" aria-label="Version" title={version.title}>
          {version.text}
        </a>
      )}
    </footer>
  );
}
