import { useMemo, useState } from 'react';

import { claude_mode_label } from '../../model/accounts';
import { preset_options } from '../../model/model-refs';
import { useKeyedQuery } from '../../store/keyed-query';
import { useNow, useStoreSelector } from '../../store/hooks';
import { Button, Card } from '../../ui';
import { ClaudeWindowCard } from '../agents/claude-window-card';
import { AddModelForm } from './add-model-form';
import { EndpointCards } from './endpoint-cards';
import { HardwareAdvice } from './hardware-advice';
import { PresetChooser } from './preset-chooser';
import { RolesTable } from './roles-table';
import { SelfTests } from './self-tests';
import './models.css';

/** The models listed for self-tests: served, named by a role, or tested before. */
export function self_test_refs(
  endpoints: readonly { name: string; health: { models: string[] } | null }[],
  roleRefs: readonly string[],
  runRefs: readonly string[],
): string[] {
  const local = endpoints.filter((e) => !e.name.startsWith('claude'));
  const names = new Set(local.map((e) => e.name));
  const refs = new Set<string>();
  for (const e of local) for (const m of e.health?.models ?? []) refs.add(`${e.name}:${m}`);
  for (const r of roleRefs) if (names.has(r.split(':')[0]!) && r.includes(':')) refs.add(r);
  for (const r of runRefs) refs.add(r);
  return [...refs].sort();
}

export function ModelsScreen(_props: { taskId?: string | null }) {
  const now = useNow(10_000);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const runs = useStoreSelector((s) => s.qualifications);
  const preset = useStoreSelector((s) => s.preset);
  const windows = useStoreSelector((s) => s.windows);
  const [adding, setAdding] = useState(false);

  const health = endpoints.map((e) => `${e.name}:${e.health ? String(e.health.ok) : '-'}`).join(',');
  const roles = useKeyedQuery(`roles:${health}`, async (s) => s.api.listRoles());
  const profiles = useKeyedQuery(`profiles:${runs.map((r) => `${r.id}${r.state}`).join(',')}:${endpoints.map((e) => e.name).join(',')}`, (s) =>
    s.api.listModelProfiles().then((r) => r.profiles),
  );
  const current = preset ?? roles.data?.preset ?? null;
  const presetLabel = preset_options('claude').find((p) => p.value === current)?.label ?? current ?? '';
  const refs = useMemo(
    () =>
      self_test_refs(
        endpoints,
        (roles.data?.roles ?? []).flatMap((r) => [r.primary, ...r.fallback, ...(r.current ? [r.current.ref] : [])]),
        runs.map((r) => r.ref),
      ),
    [endpoints, roles.data, runs],
  );
  const mode = roles.data?.claudeMode;

  return (
    <div className="models-screen">
      <header className="models-screen__head" data-vantrel-perch="header">
        <div>
          <h2 className="models-screen__title">Models &amp; routing</h2>
          <p className="models-muted">Who does what. Claude can lead any task; local models take whatever they are good at.</p>
        </div>
        <Button variant={adding ? 'secondary' : 'primary'} aria-expanded={adding} onClick={() => setAdding((a) => !a)}>
          {adding ? 'Close' : 'Add a model'}
        </Button>
      </header>
      {adding && (
        <Card title="Add a model" className="models-add-card">
          <AddModelForm advice={false} onAdded={roles.reload} />
        </Card>
      )}
      <PresetChooser current={current} />
      <div className="models-columns">
        <RolesTable roles={roles.data} error={roles.error} endpoints={endpoints} presetLabel={presetLabel} />
        <aside className="models-side">
          <Card title="Claude">
            <p>Mode: {mode ? claude_mode_label(mode) : '…'}</p>
            <a href="#/settings/claude">Mode, login and model</a>
            {windows.map((w) => (
              <ClaudeWindowCard key={w.endpoint} window={w} now={now} />
            ))}
          </Card>
          <Card title="Endpoints" actions={<a href="#/settings/endpoints">Test, add and remove endpoints</a>}>
            <EndpointCards endpoints={endpoints} profiles={profiles.data ?? []} runs={runs} now={now} />
          </Card>
        </aside>
      </div>
      <HardwareAdvice />
      <SelfTests refs={refs} runs={runs} profiles={profiles.data ?? []} endpoints={endpoints} now={now} />
    </div>
  );
}
