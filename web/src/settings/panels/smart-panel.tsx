import { useEffect, useState } from 'react';

import type { SmartApprovals } from '../../api/records/access';
import { rule_stats, rule_text } from '../../model/settings-texts';
import { Button } from '../../ui';
import { PanelError, ReadState, useBusy, usePanelRead } from './panel-frame';
import { useApi } from '../../store/hooks';

export function safety_model_line(s: Pick<SmartApprovals, 'classifier' | 'qualified'>): string {
  if (!s.classifier) return 'Safety check model: none, so a person decides';
  return `Safety check model: ${s.classifier}${s.qualified ? ' (passed its self-test)' : ' (has not passed its self-test yet)'}`;
}

export function SmartPanel() {
  const api = useApi();
  const read = usePanelRead<SmartApprovals>(() => api.getSmartApprovals());
  const [shown, setShown] = useState<SmartApprovals | null>(null);
  useEffect(() => setShown(read.data), [read.data]);
  const busy = useBusy();
  const act = (name: 'acceptSmartRule' | 'dismissSmartRule' | 'removeSmartRule', repo: string, rule: string) =>
    void busy.run(`${name}:${repo}:${rule}`, async () => setShown(await api[name]({ repo, rule })));
  return (
    <div className="settings-stack">
      <p className="settings-panel__muted">
        Only for actions inside a task’s sandbox that a project’s rules ask about. Merges, deploys, emails, posts and copies into your checkout always wait for you. A rule
        you accept lets matching actions run without asking anyone.
      </p>
      <ReadState read={read} things="smart approvals" />
      {shown && (
        <>
          <p>{safety_model_line(shown)}</p>
          <p className="settings-panel__muted">When you are asked, the task waits for your answer. Autonomous tasks never wait: what would ask you is refused.</p>
          <section className="settings-stack" aria-label="Suggested rules">
            <h4 className="settings-panel__heading">Suggested rules</h4>
            {shown.proposals.length === 0 ? (
              <p className="settings-panel__muted">Nothing suggested. Actions allowed again and again in a project show up here.</p>
            ) : (
              <ul className="settings-panel__list">
                {shown.proposals.map((p) => (
                  <li key={`${p.repo}:${p.rule}`} className="settings-panel__item">
                    <strong>{rule_text(p.rule, p.repo)}</strong>
                    <span className="settings-panel__muted">{rule_stats({ allowed: p.approvals, byYou: p.byUser, bySafety: p.byClassifier })}</span>
                    <span className="settings-panel__row">
                      <Button size="sm" variant="primary" disabled={busy.busy !== null} onClick={() => act('acceptSmartRule', p.repo, p.rule)}>
                        Accept
                      </Button>
                      <Button size="sm" disabled={busy.busy !== null} onClick={() => act('dismissSmartRule', p.repo, p.rule)}>
                        Dismiss
                      </Button>
                    </span>
                  </li>
                ))}
              </ul>
            )}
          </section>
          <section className="settings-stack" aria-label="Your rules">
            <h4 className="settings-panel__heading">Your rules</h4>
            {shown.rules.length === 0 ? (
              <p className="settings-panel__muted">No rules yet.</p>
            ) : (
              <ul className="settings-panel__list">
                {shown.rules.map((r) => (
                  <li key={`${r.repo}:${r.rule}`} className="settings-panel__row">
                    <span>{rule_text(r.rule, r.repo)}</span>
                    <Button size="sm" aria-label={`Remove ${rule_text(r.rule, r.repo)}`} disabled={busy.busy !== null} onClick={() => act('removeSmartRule', r.repo, r.rule)}>
                      Remove
                    </Button>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </>
      )}
      <PanelError error={busy.error} />
    </div>
  );
}
