import { useState, type FormEvent } from 'react';
import type { Design, DesignSize } from '../../api/records/designs';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button, Card, EmptyState, Spinner } from '../../ui';
import { ArtifactImage } from './artifact-image';
import { open_design } from './nav';
import {
  default_sizes,
  FIXED_CANVASES,
  has_canvas_choice,
  kind_label,
  KINDS,
  plural,
  size_text,
  STATUS_TONES,
  type DesignKind,
} from './design-rules';
import { ErrorLine } from '../../ui/error-line';

export function DesignList() {
  const [round, setRound] = useState(0);
  const list = useKeyedQuery(`designs:${round}`, (store) => store.api.listDesigns());
  const designs = list.data?.designs ?? null;
  return (
    <section className="design-list" aria-label="Designs">
      <header className="design-list__head" data-vantrel-perch="header">
        <h1>Design</h1>
        <Button size="sm" onClick={() => setRound((r) => r + 1)}>Refresh</Button>
      </header>
      <NewDesignForm />
      <ErrorLine error={list.error} className="design-error" />
      {designs === null ? (
        list.loading && <Spinner label="Loading designs" />
      ) : designs.length === 0 ? (
        <EmptyState
          title="No designs yet"
          body="Describe a page, a prototype, slides or an ad above; Vantrel drafts it in the sandbox and you refine it on the canvas."
        />
      ) : (
        <ul className="design-list__grid" aria-label="Your designs">
          {designs.map((d) => (
            <li key={d.id}>
              <DesignCard design={d} />
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function DesignCard({ design }: { design: Design }) {
  return (
    <button type="button" className="design-card" onClick={() => open_design(design.id)}>
      <ArtifactImage id={design.thumbnail} alt="" className="design-card__thumb" />
      <span className="design-card__title">{design.title}</span>
      <span className="design-card__line">
        <Badge tone={STATUS_TONES[design.status]}>{design.status}</Badge>
        <span>{kind_label(design.kind)}</span>
        {design.project && <span>{design.project}</span>}
        <span>{plural(design.versions, 'version')}</span>
        {design.openComments > 0 && <span>{plural(design.openComments, 'comment')}</span>}
      </span>
    </button>
  );
}

export function NewDesignForm() {
  const store = useVantrelStore();
  const repos = useStoreSelector((s) => s.repos);
  const [brief, setBrief] = useState('');
  const [kind, setKind] = useState<DesignKind>('landing_page');
  const [canvas, setCanvas] = useState('');
  const [project, setProject] = useState('');
  const [network, setNetwork] = useState(false);
  const [system, setSystem] = useState('');
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const choice = has_canvas_choice(kind);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (brief.trim() === '' || starting) return;
    setStarting(true);
    setError(null);
    const size: DesignSize | undefined = choice ? FIXED_CANVASES.find((c) => c.name === canvas) : undefined;
    try {
      const design = await store.api.createDesign({
        brief,
        kind,
        network,
        ...(project ? { project } : {}),
        ...(size ? { sizes: [{ name: size.name, width: size.width, height: size.height }] } : {}),
        ...(system.trim() ? { designSystem: system } : {}),
      });
      open_design(design.id);
    } catch (e) {
      setError(error_message(e));
      setStarting(false);
    }
  };

  return (
    <Card title="New design" className="design-new">
      <form className="design-form" onSubmit={(e) => void submit(e)}>
        <label className="design-field">
          <span>What should it be?</span>
          <textarea
            rows={3}
            value={brief}
            disabled={starting}
            placeholder="A landing page for Acme Rockets: hero with the launch date, three pricing plans, FAQ, sign-up form"
            onChange={(e) => setBrief(e.target.value)}
          />
        </label>
        <div className="design-form__row">
          <label className="design-field">
            <span>Kind</span>
            <select value={kind} disabled={starting} onChange={(e) => setKind(e.target.value as DesignKind)}>
              {KINDS.map((k) => (
                <option key={k.value} value={k.value}>{k.label}</option>
              ))}
            </select>
          </label>
          {choice && (
            <label className="design-field">
              <span>Canvas</span>
              <select value={canvas} disabled={starting} onChange={(e) => setCanvas(e.target.value)}>
                <option value="">{`Default (${default_sizes(kind).map(size_text).join(', ')})`}</option>
                {FIXED_CANVASES.map((c) => (
                  <option key={c.name} value={c.name}>{size_text(c)}</option>
                ))}
              </select>
            </label>
          )}
          <label className="design-field">
            <span>Project (its design system, and where exports go)</span>
            <select value={project} disabled={starting} onChange={(e) => setProject(e.target.value)}>
              <option value="">None</option>
              {repos.map((r) => (
                <option key={r} value={r}>{r}</option>
              ))}
            </select>
          </label>
        </div>
        <label className="design-check">
          <input type="checkbox" checked={network} disabled={starting} onChange={(e) => setNetwork(e.target.checked)} />
          Let the preview load images and fonts from the web
        </label>
        <details className="design-form__system">
          <summary>Design system file (optional)</summary>
          <textarea
            aria-label="Design system"
            rows={4}
            value={system}
            disabled={starting}
            placeholder="Paste tokens, colours, fonts and rules; the project's own are read too"
            onChange={(e) => setSystem(e.target.value)}
          />
        </details>
        <ErrorLine error={error} className="design-error" />
        <div>
          <Button type="submit" variant="primary" disabled={starting || brief.trim() === ''}>
            {starting ? 'Starting…' : 'Design it'}
          </Button>
        </div>
      </form>
    </Card>
  );
}
