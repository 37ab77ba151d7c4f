import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';

import type { MethodName } from '../../store/client';
import { error_message } from '../../store/hooks';
import { ConfirmDialog, cx, Spinner } from '../../ui';
import { ErrorLine } from '../../ui/error-line';
import { panel_anchor } from '../settings-model';

import './panels.css';

export type Gate = 'none' | 'client' | 'demo' | readonly MethodName[];

/** Every panel and what it needs of the API before it is shown. */
export const PANELS: Readonly<Record<string, Gate>> = {
  about: 'none',
  claude: 'client',
  chatgpt: 'client',
  endpoints: 'client',
  roles: 'none',
  presets: 'none',
  accounts: ['getClaudeAccounts'],
  git: 'client',
  extensions: ['listExtensions', 'listMcpServers'],
  business: 'none',
  smart: ['getSmartApprovals', 'acceptSmartRule'],
  access: ['getAccess', 'addFolder'],
  ads: 'none',
  workers: ['listRoster', 'createNamedWorker'],
  memory: ['listMemory', 'updateMemory'],
  appearance: 'none',
  window: 'none',
  phone: 'client',
  channels: ['listChannels', 'createChannelPairing'],
  system: 'client',
  elsewhere: 'none',
  demo: 'demo',
};

const PLAIN_PANELS = new Set(['appearance', 'window', 'elsewhere']);

export const NO_CLIENT = 'This window cannot reach the Supervisor’s setup API.';

export type PanelShow = 'show' | 'hide' | 'no-client';

/** Whether a panel shows: gated ones hide without their operations; client ones explain the missing client. */
export function panel_show(
  panel: string,
  env: { hasClient: boolean; has: (name: MethodName) => boolean; demoProxy: boolean },
): PanelShow {
  const gate = PANELS[panel] ?? 'none';
  if (gate === 'none') return 'show';
  if (gate === 'client') return env.hasClient ? 'show' : 'no-client';
  if (gate === 'demo') return env.demoProxy && env.has('listDemoCodes') && env.has('createDemoCode') ? 'show' : 'hide';
  return gate.every((name) => env.has(name)) ? 'show' : 'hide';
}

export function PanelFrame({ panel, children }: { panel: string; children: ReactNode }) {
  return (
    <div id={panel_anchor(panel)} className={cx('settings-panel', !PLAIN_PANELS.has(panel) && 'settings-panel--form')}>
      {children}
    </div>
  );
}

export interface PanelRead<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  reload: () => Promise<T | null>;
}

/** Reads once when shown and again on reload; an answer arriving after the panel left is dropped. */
export function usePanelRead<T>(read: () => Promise<T>): PanelRead<T> {
  const readRef = useRef(read);
  readRef.current = read;
  const alive = useRef(true);
  const [state, setState] = useState<{ data: T | null; error: string | null; loading: boolean }>({ data: null, error: null, loading: true });
  const reload = useCallback(async () => {
    setState((s) => ({ ...s, loading: true }));
    try {
      const data = await readRef.current();
      if (alive.current) setState({ data, error: null, loading: false });
      return data;
    } catch (e) {
      if (alive.current) setState((s) => ({ data: s.data, error: error_message(e), loading: false }));
      return null;
    }
  }, []);
  useEffect(() => {
    alive.current = true;
    void reload();
    return () => {
      alive.current = false;
    };
  }, [reload]);
  return { ...state, reload };
}

/** The spinner while reading and the alert after a failed read. */
export function ReadState({ read, things }: { read: PanelRead<unknown>; things: string }) {
  if (read.error) {
    return (
      <ErrorLine error={`Could not read the ${things}: ${read.error}`} className="settings-panel__error" />
    );
  }
  if (read.loading && read.data === null) {
    return (
      <p className="settings-panel__muted">
        <Spinner label={`Reading the ${things}`} /> Reading the {things}
      </p>
    );
  }
  return null;
}

/** Runs one action at a time; its failure is kept to show as an alert. */
export function useBusy() {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  const run = useCallback(async <T,>(name: string, action: () => Promise<T>): Promise<T | null> => {
    setBusy(name);
    setError(null);
    try {
      return await action();
    } catch (e) {
      if (alive.current) setError(error_message(e));
      return null;
    } finally {
      if (alive.current) setBusy(null);
    }
  }, []);
  return { busy, error, setError, run };
}

export function PanelError({ error }: { error: string | null }) {
  return <ErrorLine error={error} className="settings-panel__error" />;
}

/** A question for `useConfirm`: what to ask and what to run once confirmed. */
export interface Ask {
  title: string;
  message: string;
  confirm: string;
  run: () => Promise<unknown>;
}

/** One question at a time; the action runs only after the user confirms. */
export function useConfirm() {
  const [ask, setAsk] = useState<Ask | null>(null);
  const dialog = ask ? (
    <ConfirmDialog
      title={ask.title}
      message={ask.message}
      confirmLabel={ask.confirm}
      onCancel={() => setAsk(null)}
      onConfirm={() => {
        setAsk(null);
        void ask.run();
      }}
    />
  ) : null;
  return { confirm: setAsk, dialog };
}
