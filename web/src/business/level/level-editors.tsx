import { useEffect, useId, useState } from 'react';
import type { Body } from '../../api/methods/types';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useBusinessApprovalLevel } from '../../store/screen-hooks';
import { Button, ConfirmDialog } from '../../ui';
import {
  ASK_FIRST_LIMITS_NOTE,
  CATEGORIES,
  check_level_form,
  check_limits_form,
  type CategoryId,
  DEFAULT_LIMITS,
  initial_level_form,
  level_form_of,
  LEVELS,
  level_summary,
  type LevelForm,
  type LevelRequest,
  type LevelView,
  type LevelWarning,
  LIMIT_TEXTS,
  limits_form,
  limits_usage,
  type LimitsForm,
  type LimitsWarning,
  PERIODS,
  type Period,
  typed_name_matches,
} from './level';
import '../connections/connections.css';
import './level.css';
import { ErrorLine } from '../../ui/error-line';

function Problems({ problems }: { problems: readonly string[] }) {
  if (problems.length === 0) return null;
  return (
    <ul className="biz-alert biz-problems" role="alert">
      {problems.map((p) => (
        <li key={p}>{p}</li>
      ))}
    </ul>
  );
}

/** A dialog whose confirm waits for the project's name, typed exactly. */
function TypedNameDialog({ project, title, confirmLabel, prompt, busy, error, onConfirm, onCancel, children }: {
  project: string;
  title: string;
  confirmLabel: string;
  prompt: string;
  busy: boolean;
  error: string | null;
  onConfirm: () => void;
  onCancel: () => void;
  children: React.ReactNode;
}) {
  const id = useId();
  const [typed, setTyped] = useState('');
  return (
    <ConfirmDialog
      title={title}
      message={children}
      confirmLabel={confirmLabel}
      danger
      busy={busy}
      error={error}
      confirmDisabled={!typed_name_matches(typed, project)}
      onConfirm={onConfirm}
      onCancel={onCancel}
    >
      <label className="biz-field" htmlFor={id}>
        {prompt}
        <input id={id} autoComplete="off" spellCheck={false} value={typed} onChange={(e) => setTyped(e.target.value)} />
      </label>
    </ConfirmDialog>
  );
}

function LevelWarningText({ warning }: { warning: LevelWarning }) {
  return (
    <div className="biz-warning">
      {warning.lines.map((l) => (
        <p key={l}>{l}</p>
      ))}
      {warning.limited.length > 0 && (
        <>
          <p>Also without asking, inside the limits you set:</p>
          <ul>
            {warning.limited.map((l) => (
              <li key={l}>{l}</li>
            ))}
          </ul>
        </>
      )}
      {warning.noEnd && (
        <p>
          <strong>{warning.noEnd}</strong>
        </p>
      )}
      <p>These always ask you first, even now:</p>
      <ul>
        {warning.alwaysAsks.map((l) => (
          <li key={l}>{l}</li>
        ))}
      </ul>
      <p>You can switch back to Ask first at any time.</p>
    </div>
  );
}

const level_body = (r: LevelRequest) => r as Body<'setBusinessApprovalLevel'>;

/** The approval-level editor of a project: the level, what asks, how long, the pool; a raise behind the typed name. */
export function ApprovalLevelEditor({ repo, now = () => new Date() }: { repo: string; now?: () => Date }) {
  const store = useVantrelStore();
  const uid = useId();
  const level = useBusinessApprovalLevel(repo);
  const view = level.data as LevelView | null;
  const [form, setForm] = useState<LevelForm>(() => initial_level_form('ask_first'));
  const [problems, setProblems] = useState<string[]>([]);
  const [pending, setPending] = useState<{ request: LevelRequest; warning: LevelWarning } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  // The form starts from the project's level once it is read, and keeps what the user picks afterwards.
  const [synced, setSynced] = useState<string | null>(null);
  if (view && synced !== view.repo) {
    setSynced(view.repo);
    setForm(level_form_of(view));
  }
  const set = (patch: Partial<LevelForm>) => setForm((f) => ({ ...f, ...patch }));

  const send = async (request: LevelRequest) => {
    setBusy(true);
    setError(null);
    try {
      await store.api.setBusinessApprovalLevel(repo, level_body(request));
      setPending(null);
      setSaved(`Saved: ${LEVELS.find((l) => l.id === request.level)?.label}.`);
      level.reload();
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };
  const review = () => {
    setSaved(null);
    setError(null);
    const check = check_level_form(repo, form, now(), view?.limits ?? DEFAULT_LIMITS);
    setProblems(check.problems);
    if (!('request' in check)) return;
    if (check.request.level === 'ask_first') {
      if (view?.level !== 'ask_first') void send(check.request);
      return;
    }
    if (check.warning) setPending({ request: check.request, warning: check.warning });
  };
  const toggle = (id: CategoryId, on: boolean) =>
    set({ important: on ? [...form.important, id] : form.important.filter((c) => c !== id) });

  if (!view) {
    return (
      <section className="biz-level" aria-label={`Approval level of ${repo}`}>
        {level.error ? (
          <ErrorLine error={level.error} className="biz-alert" />
        ) : (
          <p className="biz-muted" role="status">
            Loading the approval level
          </p>
        )}
      </section>
    );
  }
  return (
    <section className="biz-level" aria-label={`Approval level of ${repo}`}>
      <ErrorLine error={level.error} className="biz-alert" />
      <p className="biz-summary">{level_summary(view, now())}</p>
      {view?.endedAt && view.level === 'ask_first' && (
        <p className="biz-muted">{`The last period ended ${new Date(view.endedAt).toLocaleString()}. Vantrel asks first again.`}</p>
      )}
      <fieldset className="biz-levels">
        <legend>Approval level</legend>
        {LEVELS.map((l) => (
          <label key={l.id} className="biz-choice">
            <input type="radio" name={`${uid}-level`} value={l.id} checked={form.level === l.id} onChange={() => set({ level: l.id })} />
            <span>
              <strong>{l.label}</strong>
              <span className="biz-muted"> {l.description}</span>
            </span>
          </label>
        ))}
      </fieldset>
      {form.level === 'semi_auto' && (
        <fieldset className="biz-levels">
          <legend>Still ask me first for</legend>
          {CATEGORIES.map((c) => (
            <label key={c.id} className="biz-choice">
              <input type="checkbox" checked={form.important.includes(c.id)} onChange={(e) => toggle(c.id, e.target.checked)} />
              <span>{c.label}</span>
            </label>
          ))}
          {form.important.includes('spend') && (
            <label className="biz-field biz-narrow" htmlFor={`${uid}-over`}>
              Only spending over (optional)
              <input id={`${uid}-over`} inputMode="decimal" value={form.spendOverText} onChange={(e) => set({ spendOverText: e.target.value })} />
            </label>
          )}
        </fieldset>
      )}
      {form.level !== 'ask_first' && (
        <div className="biz-fields">
          <label className="biz-field" htmlFor={`${uid}-period`}>
            How long
            <select id={`${uid}-period`} value={form.period} onChange={(e) => set({ period: e.target.value as Period })}>
              {PERIODS.map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
          {form.period === 'date' && (
            <label className="biz-field" htmlFor={`${uid}-date`}>
              Until (YYYY-MM-DD)
              <input id={`${uid}-date`} placeholder="YYYY-MM-DD" value={form.dateText} onChange={(e) => set({ dateText: e.target.value })} />
            </label>
          )}
          <label className="biz-field" htmlFor={`${uid}-pool`}>
            Spend pool
            <input id={`${uid}-pool`} inputMode="decimal" placeholder="50 or 12.50" value={form.poolText} onChange={(e) => set({ poolText: e.target.value })} />
          </label>
          <label className="biz-field" htmlFor={`${uid}-currency`}>
            Currency
            <input id={`${uid}-currency`} value={form.currency} onChange={(e) => set({ currency: e.target.value })} />
          </label>
        </div>
      )}
      <Problems problems={problems} />
      {!pending && <ErrorLine error={error} className="biz-alert" />}
      {saved && (
        <p className="biz-ok" role="status">
          {saved}
        </p>
      )}
      <div className="biz-row">
        <Button variant="primary" disabled={busy || !view} onClick={review}>
          {form.level === 'ask_first' ? 'Switch to Ask first' : 'Review and switch on'}
        </Button>
      </div>
      {pending && (
        <TypedNameDialog
          project={repo}
          title={pending.warning.title}
          confirmLabel={pending.warning.confirmLabel}
          prompt={pending.warning.typePrompt}
          busy={busy}
          error={error}
          onConfirm={() => void send(pending.request)}
          onCancel={() => {
            setPending(null);
            setError(null);
          }}
        >
          <LevelWarningText warning={pending.warning} />
        </TypedNameDialog>
      )}
    </section>
  );
}

/** The limits editor of a project: refunds, emails, DNS and files; a raise behind the typed name. */
export function LimitsEditor({ repo }: { repo: string }) {
  const store = useVantrelStore();
  const uid = useId();
  const level = useBusinessApprovalLevel(repo);
  const view = level.data as LevelView | null;
  const current = view?.limits ?? DEFAULT_LIMITS;
  const [form, setForm] = useState<LimitsForm>(() => limits_form());
  const [problems, setProblems] = useState<string[]>([]);
  const [pending, setPending] = useState<{ request: Body<'setBusinessLimits'>; warning: LimitsWarning } | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const stamp = view ? JSON.stringify(view.limits ?? null) : null;
  useEffect(() => {
    if (view) setForm(limits_form(view.limits ?? DEFAULT_LIMITS));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- stamp names the limits' content; view is a new object on every read
  }, [stamp]);
  const set = (patch: Partial<LimitsForm>) => setForm((f) => ({ ...f, ...patch }));

  const send = async (request: Body<'setBusinessLimits'>) => {
    setBusy(true);
    setError(null);
    try {
      await store.api.setBusinessLimits(repo, request);
      setPending(null);
      setNote('Limits saved.');
      level.reload();
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };
  const save = () => {
    setNote(null);
    setError(null);
    const check = check_limits_form(repo, form, current);
    setProblems(check.problems);
    if (!('request' in check)) return;
    if (!check.changed) return setNote('Nothing changed.');
    const request = check.request as Body<'setBusinessLimits'>;
    if (check.raising && check.warning) setPending({ request, warning: check.warning });
    else void send(request);
  };
  const usage = view ? limits_usage(view) : null;
  if (!view) {
    return (
      <section className="biz-level" aria-label={`Limits of ${repo}`}>
        {level.error ? (
          <ErrorLine error={level.error} className="biz-alert" />
        ) : (
          <p className="biz-muted" role="status">
            Loading the limits
          </p>
        )}
      </section>
    );
  }

  return (
    <section className="biz-level" aria-label={`Limits of ${repo}`}>
      <ErrorLine error={level.error} className="biz-alert" />
      {view?.level === 'ask_first' && <p className="biz-muted">{ASK_FIRST_LIMITS_NOTE}</p>}
      <p className="biz-muted">{LIMIT_TEXTS.refunds}</p>
      <div className="biz-fields">
        <label className="biz-field" htmlFor={`${uid}-refund`}>
          Refund limit
          <input id={`${uid}-refund`} inputMode="decimal" value={form.refundText} onChange={(e) => set({ refundText: e.target.value })} />
        </label>
        <label className="biz-field" htmlFor={`${uid}-cur`}>
          Refund currency
          <input id={`${uid}-cur`} value={form.currency} onChange={(e) => set({ currency: e.target.value })} />
        </label>
        <label className="biz-field" htmlFor={`${uid}-refunds`}>
          Automatic refunds a day
          <input id={`${uid}-refunds`} inputMode="numeric" value={form.refundsText} onChange={(e) => set({ refundsText: e.target.value })} />
        </label>
      </div>
      {usage && <p className="biz-muted">{usage.refunds}</p>}
      <p className="biz-muted">{LIMIT_TEXTS.emails}</p>
      <label className="biz-field biz-narrow" htmlFor={`${uid}-emails`}>
        People emailed a day
        <input id={`${uid}-emails`} inputMode="numeric" value={form.emailsText} onChange={(e) => set({ emailsText: e.target.value })} />
      </label>
      {usage && <p className="biz-muted">{usage.emails}</p>}
      <label className="biz-choice">
        <input type="checkbox" checked={form.dns} onChange={(e) => set({ dns: e.target.checked })} />
        <span>{LIMIT_TEXTS.dns}</span>
      </label>
      <label className="biz-choice">
        <input type="checkbox" checked={form.files} onChange={(e) => set({ files: e.target.checked })} />
        <span>{LIMIT_TEXTS.files}</span>
      </label>
      <Problems problems={problems} />
      {!pending && <ErrorLine error={error} className="biz-alert" />}
      {note && (
        <p className="biz-ok" role="status">
          {note}
        </p>
      )}
      <div className="biz-row">
        <Button variant="primary" disabled={busy || !view} onClick={save}>
          Save limits
        </Button>
      </div>
      {pending && (
        <TypedNameDialog
          project={repo}
          title={pending.warning.title}
          confirmLabel={pending.warning.confirmLabel}
          prompt={`Type “${repo}” to raise them`}
          busy={busy}
          error={error}
          onConfirm={() => void send(pending.request)}
          onCancel={() => {
            setPending(null);
            setError(null);
          }}
        >
          <div className="biz-warning">
            {pending.warning.lines.map((l) => (
              <p key={l}>{l}</p>
            ))}
          </div>
        </TypedNameDialog>
      )}
    </section>
  );
}
