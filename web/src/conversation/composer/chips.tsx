import type { ReactNode } from 'react';

import type { TaskSession } from '../../api/records/session';
import type { CommandResult as ShellReply } from '../../api/records/task-tools';
import { Button } from '../../ui';
import type { CommandResult } from '../input/run-command';
import { format_size } from './files';
import type { Attachments } from './use-attachments';

export function AttachmentChips({ att }: { att: Attachments }) {
  if (!att.has) return null;
  return (
    <ul className="composer__chips" aria-label="Attachments">
      {att.drafts.map((d) => (
        <li key={d.id} className="composer__chip">
          {d.kind === 'image' ? (
            <img className="composer__thumb" src={`data:${d.mediaType};base64,${d.data}`} alt={`Preview of ${d.name}`} />
          ) : (
            <span aria-hidden="true">{d.kind === 'folder' ? '▤' : '▭'}</span>
          )}
          <span className="composer__chip-name">{d.name}</span>
          <span className="composer__chip-size">{format_size(d.size)}</span>
          <Button size="sm" variant="ghost" aria-label={`Remove ${d.name}`} onClick={() => att.removeDraft(d.id)}>×</Button>
        </li>
      ))}
      {att.links.map((url) => (
        <li key={url} className="composer__chip" title="The agent fetches this; each site asks first">
          <span aria-hidden="true">↗</span>
          <span className="composer__chip-name">{url}</span>
          <Button size="sm" variant="ghost" aria-label={`Remove link ${url}`} onClick={() => att.removeLink(url)}>×</Button>
        </li>
      ))}
      {att.grants.map((path) => (
        <li key={path} className="composer__chip" title="The agent asks for this folder; you approve it">
          <span aria-hidden="true">▤</span>
          <span className="composer__chip-name">{path}</span>
          <span className="composer__chip-size">extra folder</span>
          <Button size="sm" variant="ghost" aria-label={`Stop sharing folder ${path}`} onClick={() => att.removeGrant(path)}>×</Button>
        </li>
      ))}
      {att.folders.map((f) => (
        <li key={f.id} className="composer__chip composer__chip--folder">
          <span className="composer__chip-name">{`Folder ${f.name}:`}</span>
          <Button size="sm" disabled={att.busy} onClick={() => void att.attachCopy(f)}>Attach a copy</Button>
          <Button size="sm" onClick={() => void att.grantFolder(f)}>Share as extra folder</Button>
          <Button size="sm" variant="ghost" aria-label={`Dismiss folder ${f.name}`} onClick={() => att.dismissFolder(f.id)}>×</Button>
        </li>
      ))}
    </ul>
  );
}

export type Shown =
  | { kind: 'result'; result: Exclude<CommandResult, { kind: 'clear' | 'rewind' | 'open' }> }
  | { kind: 'shell'; reply: ShellReply };

export function ResultPanel({ shown, onDismiss }: { shown: Shown; onDismiss: () => void }) {
  let title = '';
  let body: ReactNode;
  if (shown.kind === 'shell') {
    const r = shown.reply;
    title = `! ${r.command} · exit ${r.exitCode}${r.timedOut ? ' (timed out)' : ''}`;
    body = <pre>{[r.note, r.output === '' ? '(no output)' : r.output, r.truncated ? '… (output cut)' : null].filter(Boolean).join('\n')}</pre>;
  } else if (shown.result.kind === 'note') body = <p>{shown.result.text}</p>;
  else if (shown.result.kind === 'panel') {
    title = shown.result.title;
    body = <pre>{shown.result.lines.join('\n')}</pre>;
  } else {
    title = 'Pick an earlier session';
    body = (
      <ul className="composer__sessions">
        {shown.result.sessions.map((s: TaskSession) => (
          <li key={s.id}>
            <a href={`#/tasks/${encodeURIComponent(s.latestTaskId || s.id)}`}>{s.title}</a>{' '}
            <span className="composer__muted">{`${s.repo} · ${s.state.replaceAll('_', ' ')}`}</span>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <section className="composer__panel" aria-label={shown.kind === 'shell' ? 'Shell command output' : title || 'Command result'}>
      <div className="composer__panel-head">
        <h3>{title}</h3>
        <Button size="sm" variant="ghost" aria-label="Dismiss" onClick={onDismiss}>×</Button>
      </div>
      {body}
    </section>
  );
}

/** A tools-row button with its pop-up; closes on Escape and on a press outside. */
export function Popup({
  label,
  icon,
  open,
  onOpen,
  onClose,
  disabled = false,
  active = false,
  value,
  children,
}: {
  label: string;
  /** the current choice, shown beside the icon and read after the label */
  value?: string;
  icon: ReactNode;
  open: boolean;
  onOpen: () => void;
  onClose: () => void;
  disabled?: boolean;
  active?: boolean;
  children: ReactNode;
}) {
  return (
    <span
      className="composer__popup-anchor"
      onKeyDown={(e) => {
        if (e.key === 'Escape' && open) {
          e.preventDefault();
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <Button
        size="sm"
        variant="ghost"
        className={active ? 'composer__tool composer__tool--active' : 'composer__tool'}
        aria-label={value ? `${label}: ${value}` : label}
        title={value ? `${label}: ${value}` : label}
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? onClose() : onOpen())}
      >
        {icon}
        {value && <span className="composer__tool-value">{value}</span>}
      </Button>
      {open && (
        <div className="composer__popup" role="group" aria-label={label} data-popup>
          {children}
        </div>
      )}
    </span>
  );
}
