import { type ClipboardEvent, useMemo, useState } from 'react';

import type { Automation, AutomationRun, Mailbox } from '../../api/records/automations';
import { Badge, Button, EmptyState, FieldRefusal, Spinner } from '../../ui';
import type { ApiMethods } from '../../store/client';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { relative_time } from '../../model/format';
import { EXAMPLE_ENTRY, PASTE_PLACEHOLDER } from '../../mail/guides';
import { MailCapabilities, MailboxSignIns } from '../../mail/mailboxes';
import { CopyButton, MailboxLine, PauseButton, StatusBadge } from './parts';
import {
  action_status,
  ACTION_LABELS,
  automation_status,
  byte_size,
  gate_text,
  if_lines,
  limits_text,
  list_meta,
  paste_problem,
  run_links,
  runs_newest_first,
  run_status,
  sender_text,
  subject_text,
  then_lines,
  trigger_line,
  verdict,
  when_text,
} from './texts';
import { can_sign_in, useAutomationList, useRuns } from './use-automations';
import './screen-common.css';
import './automations.css';
import { ErrorLine } from '../../ui/error-line';
import { config_file_path } from '../../desktop/supervisor';
import { useVantrelHome } from '../../desktop/use-vantrel-home';

// Where config.toml usually is; the shell names the real place, which a changed home moves.
const CONFIG_PATH = '~/.vantrel/config.toml';
const open_automation = (name: string | null) => {
  window.location.hash = name === null ? '#/automations' : `#/automations/${encodeURIComponent(name)}`;
};
const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};

export function AutomationsScreen({ name }: { name: string | null }) {
  const store = useVantrelStore();
  const { automations, mailboxes, error, reload } = useAutomationList();
  const reloadMailboxes = () => void store.loadMailboxes().catch(() => {});
  const signIns = useMemo(() => can_sign_in(store), [store]);
  const open = name !== null && automations ? automations.find((a) => a.name === name) : undefined;
  if (open) return <AutomationDetail automation={open} mailboxes={mailboxes} />;
  return (
    <div className="screen-page auto-screen">
      <header className="auto-head" data-vantrel-perch="header">
        <h1>Automations</h1>
        {automations && automations.length > 0 && <p className="auto-muted">{list_meta(automations)}</p>}
      </header>
      {name !== null && automations && <ErrorLine error={`There is no automation called “${name}” in config.toml.`} className="screen-alert" />}
      <ConfigBox />
      {automations === null && !error && (
        <p className="auto-loading" role="status">
          <Spinner /> Loading automations
        </p>
      )}
      {error && (
        <div className="screen-alert" role="alert">
          {`Could not load the automations: ${error}`} <Button size="sm" onClick={reload}>Try again</Button>
        </div>
      )}
      {automations && automations.length === 0 && (
        <EmptyState
          title="No automations yet"
          body="An automation turns an email into a task, a command you defined or a reply, and nothing goes out without your approval. Add one to config.toml with the example above."
        />
      )}
      {automations?.map((a) => <AutomationCard key={a.name} automation={a} mailboxes={mailboxes} />)}
      {signIns && mailboxes && <MailboxSignIns mailboxes={mailboxes} reload={reloadMailboxes} />}
      {mailboxes && mailboxes.length > 0 && <MailCapabilities mailboxes={mailboxes} />}
    </div>
  );
}

function ConfigBox() {
  const home = useVantrelHome();
  const path = home ? config_file_path(home) : CONFIG_PATH;
  return (
    <div className="screen-box auto-box">
      <p>Automations are edited in config.toml for now. Changes apply when the Supervisor restarts.</p>
      <p className="screen-row">
        <code className="auto-code">{path}</code>
        <CopyButton text={path} label="Copy the path of config.toml" />
      </p>
      <details>
        <summary>An example to start from</summary>
        <pre className="auto-pre">{EXAMPLE_ENTRY}</pre>
        <CopyButton text={EXAMPLE_ENTRY} label="Copy the example" />
      </details>
      <p>
        Connect the mailbox first with <code className="auto-code">vantrel mailbox add</code>: it keeps the app-specific password in the
        vault, never in config.toml.
      </p>
    </div>
  );
}

function AutomationCard({ automation: a, mailboxes }: { automation: Automation; mailboxes: readonly Mailbox[] | null }) {
  const now = useNow(30_000);
  const status = automation_status(a);
  return (
    <article className="screen-box auto-card" aria-label={a.name}>
      <div className="screen-row">
        <button type="button" className="screen-link auto-name" onClick={() => open_automation(a.name)}>{a.name}</button>
        <StatusBadge automation={a} />
        <span className="screen-spacer" />
        <PauseButton automation={a} />
      </div>
      <p className="auto-trigger">{trigger_line(a)}</p>
      {a.description && <p>{a.description}</p>}
      {status.kind !== 'active' && status.detail && (
        <p className={status.kind === 'limited' ? 'auto-warning' : 'auto-muted'}>{status.detail}</p>
      )}
      <MailboxLine name={a.trigger.mailbox} mailboxes={mailboxes} />
      {a.recentRuns.length === 0 ? (
        <p className="auto-muted">No runs yet.</p>
      ) : (
        <ul className="auto-recent">
          {a.recentRuns.slice(0, 3).map((r) => {
            const s = run_status(r);
            return (
              <li key={r.id}>
                <Badge tone={s.tone}>{s.label}</Badge> {subject_text(r.email)}{' '}
                <span className="auto-muted">{relative_time(r.createdAt, now)}</span>
              </li>
            );
          })}
        </ul>
      )}
    </article>
  );
}

function AutomationDetail({ automation: a, mailboxes }: { automation: Automation; mailboxes: readonly Mailbox[] | null }) {
  const [testing, setTesting] = useState(false);
  const status = automation_status(a);
  return (
    <div className="screen-page auto-screen">
      <header className="auto-head screen-row" data-vantrel-perch="header">
        <Button variant="ghost" size="sm" onClick={() => open_automation(null)}>← Automations</Button>
        <h1 className="auto-mono">{a.name}</h1>
        <StatusBadge automation={a} />
        <span className="screen-spacer" />
        <Button size="sm" aria-expanded={testing} onClick={() => setTesting((t) => !t)}>{testing ? 'Close the test' : 'Test'}</Button>
        <PauseButton automation={a} />
      </header>
      {a.description && <p>{a.description}</p>}
      {status.kind !== 'active' && status.detail && <p className={status.kind === 'limited' ? 'auto-warning' : 'auto-muted'}>{status.detail}</p>}
      <dl className="auto-dl">
        <dt>When</dt>
        <dd>
          <p>{when_text(a.trigger)}</p>
          <MailboxLine name={a.trigger.mailbox} mailboxes={mailboxes} />
        </dd>
        <dt>If</dt>
        <dd>{if_lines(a.conditions).map((l) => <p key={l}>{l}</p>)}</dd>
        <dt>Then</dt>
        <dd>{then_lines(a.actions).map((l) => <p key={l}>{l}</p>)}</dd>
        <dt>Limits</dt>
        <dd>{limits_text(a.limits)}</dd>
      </dl>
      {testing && <TestPanel name={a.name} />}
      <RunHistory name={a.name} />
    </div>
  );
}

type TestResults = Awaited<ReturnType<ApiMethods['testAutomation']>>['results'];

function Checks({ gate, conditions }: { gate: { allowed: boolean; detail: string }; conditions: { condition: string; passed: boolean; detail: string | null }[] }) {
  const rows = [
    { key: 'gate', held: gate.allowed, text: gate_text(gate) },
    ...conditions.map((c, i) => ({ key: `c${i}`, held: c.passed, text: c.condition + (c.detail ? ` (${c.detail})` : '') })),
  ];
  return (
    <ul className="auto-checks">
      {rows.map((r) => (
        <li key={r.key} className={r.held ? 'auto-held' : 'auto-failed'}>
          <span aria-hidden="true">{r.held ? '✓' : '✗'}</span>
          <span className="v-sr-only">{r.held ? 'Held: ' : 'Did not hold: '}</span> {r.text}
        </li>
      ))}
    </ul>
  );
}

function TestPanel({ name }: { name: string }) {
  const store = useVantrelStore();
  const [mode, setMode] = useState<'recent' | 'raw'>('recent');
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [results, setResults] = useState<TestResults | null>(null);
  // A text over the limit never enters the state or the field: it is refused from its size, and the
  // field keeps what it held (drawing 10 MB in a text box takes seconds).
  const [refused, setRefused] = useState<string | null>(null);
  const tooLarge = mode === 'raw' ? refused : null;
  const blocked = busy || (mode === 'raw' && (text === '' || tooLarge !== null));
  const take = (next: string) => {
    const problem = paste_problem(next);
    setRefused(problem);
    if (problem === null) setText(next);
  };
  const paste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    const el = e.currentTarget;
    const pasted = e.clipboardData.getData('text/plain');
    const problem = paste_problem(text.slice(0, el.selectionStart) + pasted + text.slice(el.selectionEnd));
    if (problem === null) return;
    e.preventDefault();
    setRefused(problem);
  };
  const run = async () => {
    if (blocked) return;
    setBusy(true);
    setError(null);
    try {
      setResults((await store.api.testAutomation(name, mode === 'raw' ? { raw: text } : { recent: 5 })).results);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="auto-section auto-test" aria-labelledby="auto-test">
      <h2 id="auto-test">Test</h2>
      <p className="auto-muted">A dry run: nothing is sent, created or changed.</p>
      <fieldset className="auto-choice">
        <legend>Test against</legend>
        <label>
          <input type="radio" name="auto-test-mode" checked={mode === 'recent'} onChange={() => setMode('recent')} /> The last 5 emails
        </label>
        <label>
          <input type="radio" name="auto-test-mode" checked={mode === 'raw'} onChange={() => setMode('raw')} /> A pasted email
        </label>
      </fieldset>
      {mode === 'raw' && (
        <label className="auto-field">
          <span>The raw email, headers included (“Show original” in most mail apps)</span>
          <textarea
            rows={8}
            value={text}
            placeholder={PASTE_PLACEHOLDER}
            aria-invalid={tooLarge !== null}
            aria-describedby={tooLarge ? 'auto-paste-refusal' : undefined}
            onPaste={paste}
            onChange={(e) => take(e.target.value)}
            spellCheck={false}
          />
          <FieldRefusal id="auto-paste-refusal" text={tooLarge} />
        </label>
      )}
      <div className="screen-row">
        <Button variant="primary" disabled={blocked} onClick={() => void run()}>Run the test</Button>
        {busy && (
          <span role="status">
            <Spinner /> Testing
          </span>
        )}
      </div>
      {error && <ErrorLine error={`The test did not run: ${error}`} className="auto-error" />}
      {results && results.length === 0 && <p className="auto-muted">No emails to test against in its folders yet.</p>}
      {results && results.length > 0 && (
        <ol className="auto-results" aria-label="Test results">
          {results.map((r, i) => {
            const v = verdict(r);
            return (
              <li key={i} className="auto-result-entry">
                <div className="screen-row">
                  <Badge tone={v.tone}>{v.label}</Badge>
                  <span>{sender_text(r.email)}</span>
                  <span>{subject_text(r.email)}</span>
                </div>
                {v.reason && <p className="auto-muted">{v.reason}</p>}
                <Checks gate={r.gate} conditions={r.conditions} />
                {r.matched && (
                  <div>
                    <p className="auto-label">What it would do</p>
                    <ul className="auto-actions">
                      {r.actions.map((x, k) => (
                        <li key={k}>
                          <strong>{ACTION_LABELS[x.type]}</strong> {x.summary}
                          {x.skip ? <p className="auto-warning">{`Would be skipped: ${x.skip}`}</p> : <pre className="auto-pre">{x.preview}</pre>}
                        </li>
                      ))}
                    </ul>
                  </div>
                )}
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}

function local_time(iso: string | null): string {
  if (!iso) return 'unknown time';
  const t = Date.parse(iso);
  return Number.isFinite(t) ? new Date(t).toLocaleString() : 'unknown time';
}

function RunHistory({ name }: { name: string }) {
  const { runs, error, reload } = useRuns(name);
  const [unmatched, setUnmatched] = useState(false);
  const shown = runs_newest_first(runs ?? []).filter((r) => unmatched || r.status !== 'not_matched');
  const hidden = (runs ?? []).length - shown.length;
  return (
    <section className="auto-section" aria-labelledby="auto-runs">
      <h2 id="auto-runs">Run history</h2>
      <label className="auto-check">
        <input type="checkbox" checked={unmatched} onChange={(e) => setUnmatched(e.target.checked)} /> Show emails that matched nothing
      </label>
      {runs === null && !error && (
        <p role="status">
          <Spinner /> Loading runs
        </p>
      )}
      {error && (
        <div className="screen-alert" role="alert">
          {`Could not load the runs: ${error}`} <Button size="sm" onClick={reload}>Try again</Button>
        </div>
      )}
      {runs !== null && shown.length === 0 && (
        <p className="auto-muted">{hidden > 0 ? `No email matched yet (${hidden} did not match).` : 'No email has reached it yet.'}</p>
      )}
      {shown.map((r) => <RunRow key={r.id} run={r} />)}
    </section>
  );
}

function RunRow({ run }: { run: AutomationRun }) {
  const store = useVantrelStore();
  const [open, setOpen] = useState(run.status === 'waiting' || run.status === 'failed');
  const s = run_status(run);
  const e = run.email;
  const sentAt = run.actions.some((a) => (a.type === 'reply' || a.type === 'forward') && a.status === 'done') ? run.updatedAt : null;
  const titles = (id: string) => store.getState().tasks.find((t) => t.id === id)?.title;
  return (
    <details className="screen-box auto-run" open={open} onToggle={(ev) => setOpen((ev.target as HTMLDetailsElement).open)}>
      <summary className="screen-row">
        <Badge tone={s.tone}>{s.label}</Badge>
        <span>{sender_text(e)}</span>
        <span>{subject_text(e)}</span>
        <span className="auto-muted">{local_time(run.createdAt)}</span>
      </summary>
      <div className="auto-run__body">
        <p className="auto-muted">
          {`${e.folder} of ${e.mailbox} · ${byte_size(e.size)}`}
          {e.attachments.length > 0 && ` · ${e.attachments.map((x) => x.name).join(', ')}`}
          {sentAt && ` · sent ${local_time(sentAt)}`}
        </p>
        {run.reason && <p>{run.reason}</p>}
        <Checks gate={run.gate} conditions={run.conditions} />
        {run.actions.length > 0 && (
          <div>
            <p className="auto-label">Actions</p>
            <ul className="auto-actions">
              {run.actions.map((x) => {
                const st = action_status(x.status);
                return (
                  <li key={x.index}>
                    <strong>{ACTION_LABELS[x.type]}</strong> <Badge tone={st.tone}>{st.label}</Badge> {x.detail}
                  </li>
                );
              })}
            </ul>
          </div>
        )}
        <div className="screen-row">
          {run_links(run).map((l) => (
            <Button key={l.taskId} size="sm" title={titles(l.taskId)} onClick={() => open_task(l.taskId)}>{l.label}</Button>
          ))}
        </div>
      </div>
    </details>
  );
}
