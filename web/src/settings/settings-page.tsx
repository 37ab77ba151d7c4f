import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { error_message, useVantrelStore } from '../store/hooks';
import { useKeyedQuery } from '../store/keyed-query';
import { Icon, RestartNotice, Spinner, type IconName } from '../ui';
import { card_anchor, settings_hit_href } from './pages';
import { settings_search } from './settings-search';
import { PanelSlot } from './panels/panel-slot';
import type { SettingsViewLike } from './settings-form';
import { SettingsForm } from './settings-form-view';
import { PAGES_WITH_DETAILS, resolve_settings_page, type CardDef } from './settings-model';
import { useSettingsAnchor } from './use-anchor';

import './settings-page.css';
import { ErrorLine } from '../ui/error-line';

type Loaded = { view: SettingsViewLike; error: null } | { view: null; error: string } | { view: null; error: null };

// A failed answer to whether the demo proxy runs is asked again after this long, so one slow or
// failed call does not hide the developer page until the settings are opened again.
export const DEMO_PROXY_RETRY_MS = 2000;

/** Whether the Supervisor runs its demo proxy ('unknown' until it says); the developer page shows only then. */
function useDemoProxy(): 'unknown' | 'on' | 'off' {
  const store = useVantrelStore();
  const offered = store.offers('getDemoProxy');
  const read = useKeyedQuery(offered ? 'demo-proxy' : null, (s) => s.api.getDemoProxy(), { remember: true });
  const { error, loading, reload } = read;
  useEffect(() => {
    if (error === null || loading) return;
    const id = setTimeout(reload, DEMO_PROXY_RETRY_MS);
    return () => clearTimeout(id);
  }, [error, loading, reload]);
  if (!offered) return 'off';
  if (read.data === null) return 'unknown';
  return read.data.available === true ? 'on' : 'off';
}

export function SettingsPage({ section, setting, find = null }: { section: string | null; setting: string | null; find?: string | null }) {
  const store = useVantrelStore();
  const [loaded, setLoaded] = useState<Loaded>({ view: null, error: null });
  const [query, setQuery] = useState('');
  const demo = useDemoProxy();
  const demoProxy = demo === 'on';
  const searchId = useId();

  useEffect(() => {
    let live = true;
    store.api.getSettings().then(
      (view: SettingsViewLike) => live && setLoaded({ view, error: null }),
      (e: unknown) => live && setLoaded({ view: null, error: error_message(e) }),
    );
    return () => {
      live = false;
    };
  }, [store]);

  const resolved = resolve_settings_page(section, setting);
  // While the answer is on its way the page asked for is drawn, not another one whose reads would go first.
  const page = resolved.page.id === 'developer' && demo === 'off' ? resolve_settings_page('models').page : resolved.page;
  const searching = query.trim() !== '';
  useSettingsAnchor(resolved.anchor, !searching, find);
  // The pages share one scrolling pane: another page opens at its top, not where the last one was left.
  const mainRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (mainRef.current) mainRef.current.scrollTop = 0;
  }, [page.id, searching]);

  const rail = PAGES_WITH_DETAILS.filter((p) => p.id !== 'developer' || demoProxy);
  const hits = useMemo(() => (searching ? settings_search(query) : []), [query, searching]);
  const save = (changes: Record<string, unknown>) => store.api.saveSettings(changes);
  const onSaved = (view: SettingsViewLike) => setLoaded({ view, error: null });

  const cards = page.cards.filter((c) => !c.more);
  const more = page.cards.filter((c) => c.more);
  const cardProps = { loaded, save, onSaved, demoProxy };

  return (
    <div className="settings-hub">
      <header className="settings-hub__header" data-vantrel-perch="header">
        <h1 className="settings-hub__title">Settings</h1>
        <label htmlFor={searchId} className="v-sr-only">
          Search settings
        </label>
        <input
          id={searchId}
          type="search"
          className="settings-hub__search"
          placeholder="Search every setting (try: budget, theme, mcp)"
          value={query}
          onChange={(e) => setQuery(e.target.value)}
        />
        <a className="settings-hub__setup" href="#/setup">
          Run setup
        </a>
      </header>
      {loaded.view?.restartRequired && (
        <div className="settings-hub__restart">
          <span aria-hidden>↻</span>
          <RestartNotice
            className="settings-hub__restart-notice"
            text={
              <>
                <strong>Saved. Restart the Supervisor to apply.</strong> Settings marked “changed, applies after restart” take effect on its next start.
              </>
            }
            restart={store.offers('restartSupervisor') ? () => store.api.restartSupervisor() : undefined}
          />
        </div>
      )}
      <div className="settings-hub__body">
        <nav className="settings-hub__rail" aria-label="Settings pages">
          {rail.map((p) => (
            <a
              key={p.id}
              href={`#/settings/${p.id}`}
              className="settings-hub__rail-link"
              aria-current={!searching && p.id === page.id ? 'page' : undefined}
              onClick={() => setQuery('')}
            >
              <Icon name={p.icon as IconName} />
              <span>{p.label}</span>
            </a>
          ))}
        </nav>
        <div className="settings-hub__main" ref={mainRef}>
          {searching ? (
            <section aria-label="Search results" className="settings-hub__hits">
              <p role="status" className="settings-hub__count">
                {hits.length === 0 ? 'Nothing matches. Try another word.' : `${hits.length} ${hits.length === 1 ? 'match' : 'matches'}`}
              </p>
              <ul className="settings-hub__hit-list">
                {hits.map((hit) => (
                  <li key={`${hit.page}\u0000${hit.label}`}>
                    <a
                      className="settings-hub__hit"
                      href={settings_hit_href(hit)}
                      onClick={() => setQuery('')}
                    >
                      <strong>{hit.label}</strong> <span className="settings-hub__muted">{hit.where}</span>
                    </a>
                  </li>
                ))}
              </ul>
            </section>
          ) : (
            <>
              <div className="settings-hub__lede">
                <h2 className="settings-hub__page" aria-label={`You are in ${page.label}`}>
                  {page.label}
                </h2>
                <p className="settings-hub__muted">{page.lede}</p>
              </div>
              {cards.map((c) => (
                <SettingsCard key={c.id} card={c} {...cardProps} />
              ))}
              {more.length > 0 && (
                <details className="settings-hub__more">
                  <summary>
                    More options<span className="settings-hub__muted"> · {more.map((c) => c.title).join(' · ')}</span>
                  </summary>
                  {more.map((c) => (
                    <SettingsCard key={c.id} card={c} {...cardProps} />
                  ))}
                </details>
              )}
            </>
          )}
        </div>
      </div>
    </div>
  );
}

function SettingsCard({
  card,
  loaded,
  save,
  onSaved,
  demoProxy,
}: {
  card: CardDef;
  demoProxy: boolean;
  loaded: Loaded;
  save: (changes: Record<string, unknown>) => Promise<SettingsViewLike>;
  onSaved: (view: SettingsViewLike) => void;
}) {
  const titleId = useId();
  return (
    <section id={card_anchor(card.id)} className="settings-card" aria-labelledby={titleId}>
      <header className="settings-card__header" data-vantrel-perch={`settings:${card.id}`}>
        <h3 id={titleId} className="settings-card__title">
          {card.title}
        </h3>
        <p className="settings-card__explanation">{card.explanation}</p>
      </header>
      {card.panels.map((panel) => (
        <PanelSlot key={panel} panel={panel} demoProxy={demoProxy} />
      ))}
      {card.sections.length > 0 &&
        (loaded.view ? (
          <SettingsForm title={card.title} sections={card.sections} view={loaded.view} save={save} onSaved={onSaved} />
        ) : loaded.error !== null ? (
          <ErrorLine error={`Could not load settings: ${loaded.error}`} className="settings-panel__error" />
        ) : (
          <p className="settings-hub__muted">
            <Spinner label="Loading settings" /> Loading settings
          </p>
        ))}
    </section>
  );
}
