import { useRef, useState, type KeyboardEvent } from 'react';

import { preset_options, preset_pipeline, type CustomPreset, type PipelineStep, type Who } from '../../model/model-refs';
import { error_message, useVantrelStore } from '../../store/hooks';
import { ErrorLine } from '../../ui/error-line';

const WHO_LABELS: Readonly<Record<Who, string>> = { claude: 'Claude', local: 'local model', checks: 'checks (no model)' };
const colour = (who: Who) => `var(--models-who-${who})`;

function chip_style(step: PipelineStep) {
  if (step.right === undefined || step.share === undefined) return { flexGrow: step.weight, background: colour(step.who) };
  const at = `${Math.round(step.share * 100)}%`;
  return { flexGrow: step.weight, background: `linear-gradient(90deg, ${colour(step.who)} ${at}, ${colour(step.right)} ${at})` };
}

const who_text = (s: PipelineStep) => (s.right ? `${WHO_LABELS[s.who]} and ${WHO_LABELS[s.right]}` : WHO_LABELS[s.who]);

export interface PresetChooserProps {
  current: string | null;
  customs?: readonly CustomPreset[];
}

/** A radio group of presets; arrows cycle through them and choose at once. */
export function PresetChooser({ current, customs = [] }: PresetChooserProps) {
  const store = useVantrelStore();
  const [error, setError] = useState<string | null>(null);
  const options = preset_options('claude', customs);
  const refs = useRef<(HTMLDivElement | null)[]>([]);
  const tabbable = options.some((o) => o.value === current) ? current : 'balanced';

  const choose = async (name: string) => {
    setError(null);
    try {
      await store.setPreset(name);
    } catch (e) {
      setError(error_message(e));
    }
  };
  const onKey = (e: KeyboardEvent, i: number) => {
    const step = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
    if (step === 0) {
      if (e.key === ' ' || e.key === 'Enter') {
        e.preventDefault();
        void choose(options[i]!.value);
      }
      return;
    }
    e.preventDefault();
    const next = (i + step + options.length) % options.length;
    refs.current[next]?.focus();
    void choose(options[next]!.value);
  };

  return (
    <section className="models-presets" aria-labelledby="models-presets-title">
      <h3 id="models-presets-title" className="models-subhead">Preset</h3>
      <ul className="models-legend" aria-label="Legend">
        {(['claude', 'local', 'checks'] as const).map((w) => (
          <li key={w}>
            <span className="models-legend__swatch" style={{ background: colour(w) }} />
            {WHO_LABELS[w]}
          </li>
        ))}
      </ul>
      <div role="radiogroup" aria-labelledby="models-presets-title" className="models-presets__cards">
        {options.map((o, i) => {
          const pipe = preset_pipeline(o.value, customs);
          const checked = o.value === current;
          return (
            <div
              key={o.value}
              ref={(el) => void (refs.current[i] = el)}
              role="radio"
              aria-checked={checked}
              aria-label={o.label}
              tabIndex={o.value === tabbable ? 0 : -1}
              className={`models-preset${checked ? ' is-current' : ''}`}
              onClick={() => void choose(o.value)}
              onKeyDown={(e) => onKey(e, i)}
            >
              <div className="models-preset__name">
                {o.label}
                {o.value === 'balanced' && ' · default'}
                {checked && ' · in use'}
              </div>
              <div className="models-preset__steps" aria-hidden="true">
                {pipe.steps.map((s, k) => (
                  <span key={k} className="models-preset__step" style={chip_style(s)} title={`${s.label}: ${who_text(s)}`}>
                    {s.label}
                  </span>
                ))}
              </div>
              <div className="models-preset__text">{o.description}</div>
            </div>
          );
        })}
      </div>
      <p className="models-muted models-small">
        Applies at once to tasks that start from now on; a task already under way keeps its preset. Triage can move a task up a step:
        anything touching auth, payments or migrations, or a large change, runs one preset higher. Each task shows which route it got.
      </p>
      <ErrorLine error={error} className="models-error" />
    </section>
  );
}
