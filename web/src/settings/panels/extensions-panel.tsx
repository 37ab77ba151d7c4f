import { useId, useRef, useState, type KeyboardEvent } from 'react';

import type { Extension, ExtensionSource, PendingExtension } from '../../api/records/extensions';
import type { McpServer } from '../../api/records/projects';
import { extension_adds, extension_permission_lines, extension_scope, install_title, NOTIFIERS } from '../../model/settings-texts';
import { Badge, Button } from '../../ui';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import './reach-panels.css';
import type { ApiMethods } from '../../store/client';
import { useApi } from '../../store/hooks';


export function source_text(s: ExtensionSource): string {
  switch (s.kind) {
    case 'path':
      return s.path;
    case 'git':
      return s.ref ? `git:${s.url}#${s.ref}` : `git:${s.url}`;
    case 'npm':
      return s.version ? `npm:${s.name}@${s.version}` : `npm:${s.name}`;
    case 'index':
      return `index:${s.name}`;
    case 'claude-plugin':
      return `claude-plugin:${s.id}`;
    case 'marketplace':
      return `marketplace:${s.location}#${s.plugin}`;
    case 'builtin':
    case 'mcp':
      return s.name;
  }
}

const has_any = (p: PendingExtension['added']) => extension_permission_lines(p)[0] !== 'Nothing beyond its own files';

/** A built-in notifier's package, and whether an installed extension is it. */
export const notifier_package = (name: string) => `@vantrel/notify-${name}`;
const is_notifier = (e: Pick<Extension, 'extensionId' | 'source'>, name: string) =>
  e.extensionId === `notify-${name}` || (e.source.kind === 'npm' && e.source.name === notifier_package(name));

/** The installs waiting for the user, one card each; also used by the chat apps panel. */
export function PendingInstalls({ pending, disabled, onDecide }: { pending: readonly PendingExtension[]; disabled: boolean; onDecide: (op: 'approveExtension' | 'rejectExtension', id: string) => void }) {
  if (pending.length === 0) return null;
  return (
    <section className="settings-stack" aria-label="Waiting for your approval">
      <h4 className="settings-panel__heading">Waiting for your approval</h4>
      <ul className="settings-panel__list">
        {pending.map((p) => {
          const title = install_title(p, p.replaces);
          const more = p.replaces !== null && has_any(p.added);
          return (
            <li key={p.id} className="settings-panel__item reach-panel__pending" aria-label={title}>
              <span className="settings-panel__row">
                <strong className="reach-panel__grow">{title}</strong>
                <Badge tone="warning">Waiting for you</Badge>
              </span>
              <span className="settings-panel__muted">
                From {source_text(p.source)} · adds {extension_adds(p.contributes)}
              </span>
              <span>{more ? 'Asks for more than you approved before:' : 'It may:'}</span>
              <ul className="reach-panel__perms">
                {extension_permission_lines(more ? p.added : p.requested).map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
              {p.report.length > 0 && <span className="settings-panel__muted">Not mapped: {p.report.join(', ')}</span>}
              <span className="settings-panel__row">
                <Button size="sm" variant="primary" disabled={disabled} onClick={() => onDecide('approveExtension', p.id)}>
                  Approve and install
                </Button>
                <Button size="sm" disabled={disabled} onClick={() => onDecide('rejectExtension', p.id)}>
                  Reject
                </Button>
              </span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

type Tab = 'installed' | 'add' | 'mcp';
const TABS: readonly Tab[] = ['installed', 'add', 'mcp'];

interface ExtensionsData {
  extensions: Extension[];
  pending: PendingExtension[];
  servers: McpServer[];
}

export function ExtensionsPanel() {
  const api = useApi();
  const read = usePanelRead<ExtensionsData>(async () => {
    const [ext, mcp] = await Promise.all([api.listExtensions(), api.listMcpServers()]);
    return { extensions: ext.extensions, pending: ext.pending, servers: mcp.servers };
  });
  const busy = useBusy();
  const [tab, setTab] = useState<Tab>('installed');
  const [reminder, setReminder] = useState<string | null>(null);
  const disabled = busy.busy !== null;
  const act = (name: string, action: () => Promise<unknown>) =>
    busy.run(name, async () => {
      await action();
      await read.reload();
    });
  const data = read.data;
  const id = useId();
  const tabRefs = useRef<Record<string, HTMLButtonElement | null>>({});
  const label: Record<Tab, string> = { installed: data ? `Installed (${data.extensions.length})` : 'Installed', add: 'Add', mcp: 'MCP servers' };
  const onKey = (e: KeyboardEvent) => {
    const at = TABS.indexOf(tab);
    const next =
      e.key === 'ArrowRight' ? TABS[(at + 1) % TABS.length] : e.key === 'ArrowLeft' ? TABS[(at + TABS.length - 1) % TABS.length] : e.key === 'Home' ? TABS[0] : e.key === 'End' ? TABS[TABS.length - 1] : null;
    if (!next) return;
    e.preventDefault();
    setTab(next);
    tabRefs.current[next]?.focus();
  };
  return (
    <div className="settings-stack">
      <h4 className="settings-panel__heading">Extensions</h4>
      <p className="settings-panel__muted">
        Tools, skills, commands, MCP servers, notifiers and more. Each one asks for what it may reach before it is installed, and runs with only that.
      </p>
      <ReadState read={read} things="extensions" />
      {data && (
        <>
          <PendingInstalls pending={data.pending} disabled={disabled} onDecide={(op, pid) => void act(`${op}:${pid}`, () => api[op](pid))} />
          <div role="tablist" aria-label="Extensions" className="reach-panel__tabs" onKeyDown={onKey}>
            {TABS.map((t) => (
              <button
                key={t}
                ref={(el) => void (tabRefs.current[t] = el)}
                type="button"
                role="tab"
                id={`${id}-tab-${t}`}
                aria-selected={tab === t}
                aria-controls={tab === t ? `${id}-panel-${t}` : undefined}
                tabIndex={tab === t ? 0 : -1}
                className="reach-panel__tab"
                onClick={() => setTab(t)}
              >
                {label[t]}
              </button>
            ))}
          </div>
          <div role="tabpanel" id={`${id}-panel-${tab}`} aria-labelledby={`${id}-tab-${tab}`} className="settings-stack">
            {tab === 'installed' && <Installed list={data.extensions} disabled={disabled} act={act} api={api} />}
            {tab === 'add' && (
              <AddTab
                installed={data.extensions}
                disabled={disabled}
                busy={busy.busy}
                install={(spec, name, then) =>
                  void act(name, async () => {
                    await api.installExtension({ spec });
                    setReminder(then);
                  })
                }
                reminder={reminder}
              />
            )}
            {tab === 'mcp' && <McpServers servers={data.servers} disabled={disabled} act={act} api={api} />}
          </div>
        </>
      )}
      <PanelError error={busy.error} />
    </div>
  );
}

type Act = (name: string, action: () => Promise<unknown>) => Promise<unknown>;

function Installed({ list, disabled, act, api }: { list: readonly Extension[]; disabled: boolean; act: Act; api: ApiMethods }) {
  if (list.length === 0) return <p className="settings-panel__muted">Nothing installed yet. Add one from the Add tab.</p>;
  return (
    <ul className="settings-panel__list">
      {list.map((e) => {
        const name = e.displayName || e.extensionId;
        return (
          <li key={e.extensionId} className="settings-panel__item" aria-label={name}>
            <span className="settings-panel__row">
              <label className="settings-check reach-panel__grow">
                <input
                  type="checkbox"
                  role="switch"
                  checked={e.enablement.global}
                  disabled={disabled}
                  onChange={(ev) => void act(`enable:${e.extensionId}`, () => api.setExtensionEnabled(e.extensionId, { scope: 'global', enabled: ev.target.checked }))}
                />
                <strong>
                  {name} {e.version}
                </strong>
              </label>
              <span className="settings-panel__muted">{extension_scope(e.enablement)}</span>
            </span>
            {e.description && <span className="settings-panel__muted">{e.description}</span>}
            {e.tools.length > 0 && (
              <ul className="reach-panel__perms">
                {e.tools.map((t) => (
                  <li key={t.name}>
                    <code>{t.name}</code> ({t.risk === 'high' ? 'high' : 'low'} risk): {t.summary}
                    {t.needsNetwork ? ' Uses the network.' : ''}
                    {t.runsIn === 'broker' ? ' Runs in Vantrel, not in the sandbox.' : ''}
                  </li>
                ))}
              </ul>
            )}
            <details>
              <summary>What it may do</summary>
              <ul className="reach-panel__perms">
                {extension_permission_lines(e.permissions).map((line) => (
                  <li key={line}>{line}</li>
                ))}
              </ul>
            </details>
            <span className="settings-panel__row">
              <Button size="sm" aria-label={`Check ${name} for an update`} disabled={disabled} onClick={() => void act(`update:${e.extensionId}`, () => api.updateExtension(e.extensionId, {}))}>
                Check for update
              </Button>
              <Button size="sm" aria-label={`Remove ${name}`} disabled={disabled} onClick={() => void act(`remove:${e.extensionId}`, () => api.removeExtension(e.extensionId))}>
                Remove
              </Button>
            </span>
          </li>
        );
      })}
    </ul>
  );
}

function AddTab({ installed, disabled, busy, install, reminder }: { installed: readonly Extension[]; disabled: boolean; busy: string | null; install: (spec: string, name: string, then: string | null) => void; reminder: string | null }) {
  const [spec, setSpec] = useState('');
  const specId = useId();
  return (
    <>
      <section className="settings-stack" aria-label="Notifications">
        <h4 className="settings-panel__heading">Notifications</h4>
        <p className="settings-panel__muted">
          Get approvals and failed tasks in your chat. After installing, store the webhook in the vault (Settings › Secrets, or <code>vantrel secret set &lt;name&gt;</code>).
        </p>
        <span className="settings-panel__row">
          {NOTIFIERS.map((n) => {
            const done = installed.some((e) => is_notifier(e, n.name));
            return (
              <Button key={n.name} size="sm" disabled={disabled || done} onClick={() => install(`npm:${notifier_package(n.name)}`, `notifier:${n.name}`, `Then store ${n.secret}`)}>
                {done ? `${n.label} ✓` : `Add ${n.label}`}
              </Button>
            );
          })}
        </span>
        {reminder && <p role="status">{reminder}</p>}
      </section>
      <form
        className="settings-stack"
        aria-label="Install an extension"
        onSubmit={(e) => {
          e.preventDefault();
          if (spec.trim()) {
            install(spec.trim(), 'install', null);
            setSpec('');
          }
        }}
      >
        <h4 className="settings-panel__heading">Install an extension</h4>
        <span className="settings-panel__field">
          <label htmlFor={specId}>From anywhere else</label>
          <input id={specId} type="text" className="reach-panel__spec" value={spec} onChange={(e) => setSpec(e.target.value)} aria-describedby={`${specId}-help`} />
          <span id={`${specId}-help`} className="settings-panel__muted">
            A folder by absolute path, git:&lt;url&gt;[#ref], npm:&lt;name&gt;@&lt;exact version&gt;, index:&lt;name&gt;, a Claude Code plugin claude-plugin:&lt;name&gt;@&lt;marketplace&gt;, or
            marketplace:&lt;folder or git URL&gt;#&lt;plugin&gt;. You approve what it asks for before anything is installed.
          </span>
        </span>
        <span className="settings-panel__row">
          <Button size="sm" type="submit" variant="primary" disabled={disabled || spec.trim() === ''}>
            {busy === 'install' ? 'Reviewing…' : 'Review and install'}
          </Button>
        </span>
      </form>
    </>
  );
}

function McpServers({ servers, disabled, act, api }: { servers: readonly McpServer[]; disabled: boolean; act: Act; api: ApiMethods }) {
  if (servers.length === 0) {
    return (
      <p className="settings-panel__muted">
        No MCP servers yet. Attach one with <code>vantrel mcp add</code>, or install an extension that brings one.
      </p>
    );
  }
  return (
    <ul className="settings-panel__list">
      {servers.map((s) => (
        <li key={`${s.name}:${s.repo ?? ''}`} className="settings-panel__item" aria-label={s.name}>
          <span className="settings-panel__row">
            <strong className="reach-panel__grow">{s.name}</strong>
            <span className="settings-panel__muted">{s.repo ?? 'every project'}</span>
            <Badge tone={s.enabled ? 'success' : 'neutral'}>{s.enabled ? 'on' : 'Off'}</Badge>
          </span>
          {s.hosts.length > 0 && <span className="settings-panel__muted">Reaches {s.hosts.join(', ')}</span>}
          {s.note && <span className="reach-panel__warning">{s.note}</span>}
          {s.origin === 'vantrel' && (
            <span className="settings-panel__row">
              <Button size="sm" aria-label={`Remove ${s.name}`} disabled={disabled} onClick={() => void act(`mcp:${s.name}`, () => api.removeMcpServer(s.name))}>
                Remove
              </Button>
            </span>
          )}
        </li>
      ))}
    </ul>
  );
}
