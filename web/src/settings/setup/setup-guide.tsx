import { useEffect, useId, useRef, useState } from 'react';

import type { CodexConfig } from '../../api/records/accounts';
import type { Device, Relay } from '../../api/records/devices';
import type { ClaudeConfig } from '../../api/records/models';
import type { RoleTable } from '../../api/records/routing-models';
import { login_state, type LoginStatus } from '../../model/accounts';
import { preset_options } from '../../model/model-refs';
import { AddModelForm } from '../../screens/models/add-model-form';
import { OpenAIKeyForm } from '../../screens/models/openai-key-form';
import { summary_sentence } from '../../screens/routing/routing-model';
import { error_message, useApi, useOffers, useStoreSelector, useSupervisorRestart, useVantrelStore } from '../../store/hooks';
import { Button, EmptyState, RestartNotice, Spinner } from '../../ui';
import { ChatGptPanel } from '../panels/chatgpt-panel';
import { ClaudePanel } from '../panels/claude-panel';
import { DemoJoinForm } from '../panels/demo-codes-panel';
import { GitConnectForm } from '../panels/git-panel';
import { GUIDE_LABELS, LocalProjectButtons } from '../panels/local-projects';
import { ReadState, usePanelRead } from '../panels/panel-frame';
import { useApplyWithRestart } from '../panels/restart';
import { PhonePairing } from '../panels/phone-pairing';
import { DemoTask, SandboxImagesBlock, SystemChecks } from '../panels/system-panel';
import { settings_place_label } from '../settings-model';
import { IMAGE_CHECKS } from './setup-progress';
import {
  choose_cloud,
  choose_step,
  CLOUD_CHOICES,
  dismiss_setup,
  finish_checks,
  finish_step,
  progress_label,
  settled_count,
  setup_progress,
  SETUP_STEPS,
  skip_label,
  skip_step,
  step_back,
  step_number,
  write_setup_progress,
  type SetupProgress,
  type StepId,
} from './setup-progress';

import './setup-guide.css';
import { ErrorLine } from '../../ui/error-line';

type CloudChoice = (typeof CLOUD_CHOICES)[number]['id'];
const ARROW_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight']);

const MARK = { done: '✓', skipped: '–' } as const;

function close_guide(redirectedFrom?: string) {
  window.location.hash = redirectedFrom && redirectedFrom.startsWith('#/') ? redirectedFrom : '#/';
}

export function SetupGuide({ redirectedFrom, onClose }: { redirectedFrom?: string; onClose?: () => void }) {
  const has = useOffers();
  const [progress, setProgress] = useState<SetupProgress>(setup_progress);
  const titleRef = useRef<HTMLHeadingElement>(null);
  const first = useRef(true);
  const close = onClose ?? (() => close_guide(redirectedFrom));

  const update = (next: SetupProgress) => {
    write_setup_progress(next);
    setProgress(next);
  };
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    titleRef.current?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- progress.current is the step shown, not a ref
  }, [progress.current]);

  if (!has('systemChecks') && !has('getSettings')) {
    return <EmptyState title="Setup is not available here" body="This window cannot reach the Supervisor’s setup API." />;
  }

  const step = SETUP_STEPS.find((s) => s.id === progress.current) ?? SETUP_STEPS[0]!;
  const n = step_number(step.id);
  const done = (mark: 'done' | 'skipped' = 'done') => update(finish_step(progress, mark));
  const skip = () => {
    const { progress: next, close: closing } = skip_step(progress);
    update(next);
    if (closing) close();
  };

  return (
    <div className="setup">
      <header className="setup__header" data-vantrel-perch="header">
        <h1 className="setup__title">Set up Vantrel</h1>
        <Button
          variant="ghost"
          onClick={() => {
            update(dismiss_setup(progress));
            close();
          }}
        >
          Close
        </Button>
      </header>
      <div className="setup__body">
        <nav className="setup__nav" aria-label="Setup steps">
          <progress className="setup__progress" max={SETUP_STEPS.length} value={settled_count(progress)} aria-label={progress_label(progress)} />
          <p className="setup__muted">{progress_label(progress)}</p>
          <ol className="setup__steps">
            {SETUP_STEPS.map((s) => {
              const state = progress.steps[s.id];
              return (
                <li key={s.id}>
                  <button
                    type="button"
                    className="setup__step"
                    aria-current={s.id === progress.current ? 'step' : undefined}
                    onClick={() => update(choose_step(progress, s.id))}
                  >
                    <span className="setup__mark" aria-hidden>
                      {state === 'todo' ? step_number(s.id) : MARK[state]}
                    </span>
                    <span>{s.title}</span>
                    {state !== 'todo' && <span className="v-sr-only">{` (${state})`}</span>}
                  </button>
                </li>
              );
            })}
          </ol>
        </nav>
        <section className="setup__panel" aria-labelledby="setup-step-title">
          <p className="setup__muted">
            Step {n} of {SETUP_STEPS.length}
          </p>
          <h2 id="setup-step-title" ref={titleRef} tabIndex={-1} className="setup__step-title">
            {step.title}
          </h2>
          <p>{step.intro}</p>
          <p className="setup__muted">
            Later, change this in <a href={`#/settings/${step.place}`}>Settings › {settings_place_label(step.place)}</a>.
          </p>
          <div className="setup__content settings-panel settings-panel--form">
            <StepContent id={step.id} progress={progress} update={update} done={done} close={close} />
          </div>
          <footer className="setup__footer">
            <Button disabled={n === 1} onClick={() => update(step_back(progress))}>
              Back
            </Button>
            <Button variant="ghost" onClick={skip}>
              {skip_label(progress)}
            </Button>
          </footer>
        </section>
      </div>
    </div>
  );
}

function StepContent({
  id,
  progress,
  update,
  done,
  close,
}: {
  id: StepId;
  progress: SetupProgress;
  update: (p: SetupProgress) => void;
  done: (mark?: 'done' | 'skipped') => void;
  close: () => void;
}) {
  switch (id) {
    case 'checks':
      return <SystemChecks onContinue={(checks) => update(finish_checks(progress, checks))} />;
    case 'image':
      return (
        <div className="settings-stack">
          <SystemChecks only={IMAGE_CHECKS} onContinue={() => done()} />
          <SandboxImagesBlock />
        </div>
      );
    case 'claude':
      return <CloudStep onChatGpt={() => update(choose_cloud(progress, 'chatgpt'))} onDone={() => done()} />;
    case 'chatgpt':
      return <ChatGptStep onDone={() => done()} />;
    case 'endpoint':
      return <EndpointStep onDone={() => done()} />;
    case 'git':
      return <ProjectsStep onDone={() => done()} />;
    case 'preset':
      return <PresetStep onDone={() => done()} />;
    case 'phone':
      return <PhoneStep onDone={() => done()} />;
    case 'demo':
      return <DemoStep progress={progress} update={update} close={close} />;
  }
}

/** Whether the chosen Claude mode is what the Supervisor runs and can be used. */
function claude_usable(choice: CloudChoice, config: ClaudeConfig | null, login: LoginStatus | null): boolean {
  const mode = CLOUD_CHOICES.find((c) => c.id === choice)?.mode;
  if (!config || !mode || config.next.mode !== mode || config.restartRequired) return false;
  if (mode === 'off') return true;
  if (mode === 'api_key') return config.apiKey.stored;
  return config.current.mode === 'subscription' && login !== null && login_state(login) === 'logged_in';
}

/** Why Continue is still off for a chosen Claude mode, or null once it is usable. */
export function cloud_wait_reason(
  choice: CloudChoice | null,
  config: ClaudeConfig | null,
  login: LoginStatus | null,
  restarting: boolean,
): string | null {
  if (choice === null || choice === 'chatgpt' || claude_usable(choice, config, login)) return null;
  const mode = CLOUD_CHOICES.find((c) => c.id === choice)?.mode;
  if (!config) return 'Loading the Claude settings…';
  if (config.next.mode !== mode) return 'Saving your choice…';
  if (config.restartRequired) return restarting ? 'Restarting the Supervisor to apply your choice…' : 'Restart the Supervisor to apply your choice.';
  if (mode === 'api_key') return 'Store your API key above to go on.';
  return 'Log in above to go on.';
}

function CloudStep({ onChatGpt, onDone }: { onChatGpt: () => void; onDone: () => void }) {
  const api = useApi();
  const [choice, setChoice] = useState<CloudChoice | null>(null);
  const [config, setConfig] = useState<ClaudeConfig | null>(null);
  const [login, setLogin] = useState<LoginStatus | null>(null);
  const [test, setTest] = useState<{ state: 'idle' | 'testing' } | { state: 'ok' | 'failed'; detail: string }>({ state: 'idle' });
  const [chooseError, setChooseError] = useState<string | null>(null);
  // the Claude panel reads the settings again after the step saved the choice
  const [panelRound, setPanelRound] = useState(0);
  const asked = useRef<string | null>(null);
  const groupId = useId();
  const usable = choice !== null && claude_usable(choice, config, login);
  const mode = CLOUD_CHOICES.find((c) => c.id === choice)?.mode ?? null;
  const restart = useApplyWithRestart<ClaudeConfig>(
    () => api.getClaude(),
    (c) => {
      setConfig(c);
      if (!c.restartRequired) setPanelRound((n) => n + 1);
    },
  );
  const reason = cloud_wait_reason(choice, config, login, restart.state === 'restarting');

  const runTest = () => {
    setTest({ state: 'testing' });
    api.testClaude().then(
      (r: { ok: boolean; detail: string }) => setTest({ state: r.ok ? 'ok' : 'failed', detail: r.detail }),
      (e: unknown) => setTest({ state: 'failed', detail: `The test call failed: ${error_message(e)}` }),
    );
  };
  useEffect(() => {
    if (usable && mode !== 'off' && test.state === 'idle') runTest();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- tested once when usable and a mode is chosen; a failed test is not rerun by itself
  }, [usable, mode]);

  // The choice is saved once the settings are known, also when they arrive after the pick.
  useEffect(() => {
    if (!config || mode === null || config.next.mode === mode || asked.current === mode) return;
    asked.current = mode;
    api.saveClaude({ mode, restart: true }).then(
      (c: ClaudeConfig) => restart.apply(c),
      (e: unknown) => {
        asked.current = null;
        setChooseError(error_message(e));
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the choice is sent once per config and mode; call and restart stand for the step
  }, [config, mode]);

  const pick = (id: CloudChoice) => {
    setChoice(id);
    setTest({ state: 'idle' });
    setChooseError(null);
  };
  // An arrow key moves through the choices, checking each on the way: ChatGPT passed so is only
  // checked, and Continue goes on to its step; clicked, or pressed with Space, it goes there at once.
  const arrowed = useRef(false);
  const go_on = choice === 'chatgpt' ? onChatGpt : onDone;

  return (
    <div className="settings-stack">
      <fieldset
        className="settings-stack"
        onKeyDown={(e) => {
          arrowed.current = ARROW_KEYS.has(e.key);
        }}
        onPointerDown={() => {
          arrowed.current = false;
        }}
      >
        <legend id={groupId} className="settings-panel__heading">
          Which cloud model should plan and review?
        </legend>
        {CLOUD_CHOICES.map((c) => (
          <label key={c.id} className="settings-check">
            <input
              type="radio"
              name={`${groupId}-cloud`}
              checked={choice === c.id}
              onClick={() => {
                if (c.id === 'chatgpt' && !arrowed.current) onChatGpt();
                arrowed.current = false;
              }}
              onChange={() => pick(c.id)}
            />
            <span>
              <span className="settings-check__label">{c.label}</span>
              <span className="settings-check__help">{c.description}</span>
            </span>
          </label>
        ))}
      </fieldset>
      <ErrorLine error={chooseError} className="settings-panel__error" />
      {choice && choice !== 'chatgpt' && <ClaudePanel key={`${choice}:${panelRound}`} chooseMode={false} onConfig={setConfig} onLogin={setLogin} />}
      {usable && mode !== 'off' && (
        <div className="settings-stack">
          {test.state === 'testing' && (
            <p className="settings-panel__muted">
              <Spinner label="Testing" /> Making a test call…
            </p>
          )}
          {test.state === 'ok' && <p role="status">✓ {test.detail}</p>}
          {test.state === 'failed' && <ErrorLine error={test.detail} className="settings-panel__error" />}
          {(test.state === 'ok' || test.state === 'failed') && (
            <div className="settings-panel__row">
              <Button onClick={runTest}>Test again</Button>
            </div>
          )}
        </div>
      )}
      <div className="settings-panel__row">
        <Button variant="primary" disabled={!usable && choice !== 'chatgpt'} onClick={go_on} aria-describedby={reason ? `${groupId}-wait` : undefined}>
          Continue
        </Button>
        {reason && !chooseError && (
          <span id={`${groupId}-wait`} className="settings-panel__muted">
            {reason}
          </span>
        )}
      </div>
    </div>
  );
}

function ChatGptStep({ onDone }: { onDone: () => void }) {
  const [config, setConfig] = useState<CodexConfig | null>(null);
  const [login, setLogin] = useState<LoginStatus | null>(null);
  const waiting = config !== null && config.next.mode !== 'off' && !(config.current.mode === 'subscription' && login?.loggedIn === true);
  return (
    <div className="settings-stack">
      <ChatGptPanel keyForm={<OpenAIKeyForm />} onConfig={setConfig} onLogin={setLogin} />
      <div className="settings-panel__row">
        <Button variant="primary" disabled={waiting} onClick={onDone}>
          Continue
        </Button>
      </div>
    </div>
  );
}

function EndpointStep({ onDone }: { onDone: () => void }) {
  const endpoints = useStoreSelector((s) => s.endpoints);
  const added = endpoints.some((e) => e.name !== 'claude' && !e.name.startsWith('claude@'));
  return (
    <div className="settings-stack">
      <AddModelForm />
      <DemoJoinForm />
      {added && (
        <div className="settings-panel__row">
          <Button variant="primary" onClick={onDone}>
            Continue
          </Button>
        </div>
      )}
    </div>
  );
}

function ProjectsStep({ onDone }: { onDone: () => void }) {
  const [added, setAdded] = useState<string[]>([]);
  return (
    <div className="settings-stack">
      <LocalProjectButtons labels={GUIDE_LABELS} onAdded={(name) => setAdded((a) => (a.includes(name) ? a : [...a, name]))} />
      {added.length > 0 && (
        <div className="settings-panel__row">
          <span role="status">{`Added ${added.join(', ')}.`}</span>
          <Button variant="primary" onClick={onDone}>
            Continue
          </Button>
        </div>
      )}
      <GitConnectForm onConnected={() => {}} onContinue={onDone} />
    </div>
  );
}

function PhoneStep({ onDone }: { onDone: () => void }) {
  const api = useApi();
  const has = useOffers();
  const hasRelay = has('getRelay');
  // Without the phone path's operation there is no relay: the pairing says it is coming soon.
  const relay = usePanelRead<Relay | null>(() => (hasRelay ? api.getRelay() : Promise.resolve(null)));
  const devices = usePanelRead<{ devices: Device[] }>(() => api.listDevices());
  const [paired, setPaired] = useState(false);
  const read = !relay.loading && !relay.error;
  const pairable = relay.data !== null && relay.data.mode !== 'off';
  return (
    <div className="settings-stack">
      <ReadState read={relay} things="phone path" />
      {pairable && devices.error && <ReadState read={devices} things="paired phones" />}
      {(read || relay.data !== null) && (
        <PhonePairing relay={relay.data} known={devices.data?.devices ?? null} reloadDevices={devices.reload} api={api} onPaired={() => setPaired(true)} />
      )}
      <div className="settings-panel__row">
        <Button variant="primary" onClick={onDone}>
          {paired ? 'Done, it is paired' : 'Continue'}
        </Button>
      </div>
    </div>
  );
}

interface SettingsLike {
  current: Record<string, unknown>;
  saved: Record<string, unknown>;
}

function PresetStep({ onDone }: { onDone: () => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const has = store.offers;
  const [view, setView] = useState<SettingsLike | null>(null);
  const [summary, setSummary] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [preset, setPreset] = useState<string | null>(null);
  const [headroom, setHeadroom] = useState<number | null>(null);
  const [saved, setSaved] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);
  const restart = useSupervisorRestart();
  const groupId = useId();
  const sliderId = useId();
  useEffect(() => {
    let live = true;
    store.api.getSettings().then(
      (v: SettingsLike) => live && setView(v),
      (e: unknown) => live && setError(error_message(e)),
    );
    if (has('getRoleTable')) {
      api.getRoleTable().then(
        // the sentence is built from the roles when the table brings none
        (t: RoleTable) => live && setSummary(t.summary || summary_sentence(t)),
        () => {},
      );
    }
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read once when the guide opens
  }, []);
  if (error) {
    return (
      <ErrorLine error={`Could not load the settings: ${error}`} className="settings-panel__error" />
    );
  }
  if (!view) {
    return (
      <p className="settings-panel__muted">
        <Spinner label="Loading settings" /> Loading settings
      </p>
    );
  }
  const read = (key: string) => {
    const [a, b] = key.split('.') as [string, string | undefined];
    const pick = (tree: Record<string, unknown>) => (b ? (tree[a] as Record<string, unknown> | undefined)?.[b] : tree[a]);
    return pick(view.saved) ?? pick(view.current);
  };
  const main = read('routing.main_cloud') === 'codex' ? 'codex' : 'claude';
  const chosen = preset ?? (typeof read('preset') === 'string' ? (read('preset') as string) : 'balanced');
  const room = headroom ?? (typeof read('claude.headroom_percent') === 'number' ? (read('claude.headroom_percent') as number) : 60);
  const showHeadroom = main === 'claude';
  const save = () => {
    setSaving(true);
    setSaveError(null);
    const body: Record<string, unknown> = { preset: chosen };
    if (showHeadroom) body.claude = { headroom_percent: room };
    store.api.saveSettings(body).then(
      () => {
        setSaved(true);
        setSaving(false);
      },
      (e: unknown) => {
        setSaveError(error_message(e));
        setSaving(false);
      },
    );
  };
  return (
    <div className="settings-stack">
      {summary && (
        <section aria-label="Who does what now" className="settings-stack">
          <p>{summary}</p>
          <p className="settings-panel__muted">
            Vantrel chose these from what you connected and moves a role on its own if a model stops working. Change any of them later in Settings › Models.
          </p>
        </section>
      )}
      <fieldset className="settings-stack">
        <legend id={groupId} className="settings-panel__heading">
          Preset
        </legend>
        {preset_options(main).map((p) => (
          <label key={p.value} className="settings-check">
            <input
              type="radio"
              name={`${groupId}-preset`}
              checked={chosen === p.value}
              onChange={() => {
                setPreset(p.value);
                setSaved(false);
              }}
            />
            <span>
              <span className="settings-check__label">{p.label}</span>
              <span className="settings-check__help">{p.description}</span>
            </span>
          </label>
        ))}
      </fieldset>
      {showHeadroom && (
        <div className="settings-panel__field">
          <label htmlFor={sliderId}>Claude headroom: {room}%</label>
          <input
            id={sliderId}
            type="range"
            min={10}
            max={100}
            step={5}
            value={room}
            onChange={(e) => {
              setHeadroom(Number(e.target.value));
              setSaved(false);
            }}
          />
          <span className="settings-panel__muted">The share of each Claude usage window Vantrel may use; the rest stays yours.</span>
        </div>
      )}
      <ErrorLine error={saveError} className="settings-panel__error" />
      <div className="settings-panel__row">
        <Button variant={saved ? 'secondary' : 'primary'} disabled={saving} onClick={save}>
          {saving ? 'Saving…' : 'Save'}
        </Button>
        {saved && (
          <>
            <Button variant="primary" onClick={onDone}>
              Continue
            </Button>
            <RestartNotice text={<><strong>Saved</strong> It applies when the Supervisor restarts.</>} restart={restart} />
          </>
        )}
      </div>
    </div>
  );
}

function DemoStep({ progress, update, close }: { progress: SetupProgress; update: (p: SetupProgress) => void; close: () => void }) {
  const [settled, setSettled] = useState(false);
  const ref = useRef(progress);
  ref.current = progress;
  return (
    <div className="settings-stack">
      <DemoTask taskId={progress.demoTaskId} onStarted={(id) => update({ ...ref.current, demoTaskId: id })} onSettled={setSettled} />
      {settled && (
        <div className="settings-panel__row">
          <Button
            variant="primary"
            onClick={() => {
              // Finishing means finished, even with steps left to do: the guide must not open by itself again.
              update(dismiss_setup(finish_step({ ...ref.current, current: 'demo' }, 'done')));
              close();
            }}
          >
            Finish setup
          </Button>
        </div>
      )}
    </div>
  );
}
