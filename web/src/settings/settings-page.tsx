import { type KeyboardEvent, useEffect, useId, useLayoutEffect, useMemo, useRef, useState } from 'react';

import { error_message, useStoreSelector, useVantrelStore } from '../store/hooks';
import { useKeyedQuery } from '../store/keyed-query';
import { Icon, RestartNotice, Spinner, type IconName } from '../ui';
import { card_anchor, settings_hit_href } from './pages';
import { settings_search } from './settings-search';
import { PanelSlot } from './panels/panel-slot';
import { RESTART_POLL_MS, RESTART_WAIT_MS } from './panels/restart';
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

/**
 * The settings view, read on opening, on each page, each time the page is back online and after a
 * restart asked for here, until the Supervisor no longer says it needs one: a notice of a restart
 * that happened long ago is not left standing. A failed re-read keeps the view it had.
 */
function useSettingsView(page: string) {
  const store = useVantrelStore();
  const [loaded, setLoaded] = useState<Loaded>({ view: null, error: null });
  const online = useStoreSelector((s) => s.status === 'online');
  const following = useRef<{ stop: boolean } | null>(null);
  useEffect(() => {
    let live = true;
    store.api.getSettings().then(
      (view: SettingsViewLike) => live && setLoaded({ view, error: null }),
      (e: unknown) => live && setLoaded((l) => (l.view ? l : { view: null, error: error_message(e) })),
    );
    return () => {
      live = false;
    };
  }, [store, page, online]);
  useEffect(
    () => () => {
      if (following.current) following.current.stop = true;
    },
    [],
  );
  const restart = async () => {
    await store.api.restartSupervisor();
    if (following.current) following.current.stop = true;
    const run = { stop: false };
    following.current = run;
    const started = Date.now();
    const tick = async () => {
      if (run.stop) return;
      const view = await store.api.getSettings().catch(() => null);
      if (run.stop) return;
      if (view) setLoaded({ view, error: null });
      // down while it restarts: keep asking, for a minute at most
      if (view?.restartRequired === false || Date.now() - started >= RESTART_WAIT_MS) return;
      setTimeout(() => void tick(), RESTART_POLL_MS);
    };
    setTimeout(() => void tick(), RESTART_POLL_MS);
  };
  return { loaded, setLoaded, restart };
}

export function SettingsPage({ section, setting, find = null }: { section: string | null; setting: string | null; find?: string | null }) {
  const store = useVantrelStore();
  const [query, setQuery] = useState('');
  const demo = useDemoProxy();
  const demoProxy = demo === 'on';
  const searchId = useId();
  const hitsRef = useRef<HTMLUListElement>(null);

  const resolved = resolve_settings_page(section, setting);
  // While the answer is on its way the page asked for is drawn, not another one whose reads would go first.
  const page = resolved.page.id === 'developer' && demo === 'off' ? resolve_settings_page('models').page : resolved.page;
  const { loaded, setLoaded, restart } = useSettingsView(page.id);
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
  // Down moves from the search into its hits and through them, Up back; Enter opens the first hit.
  const hit_links = () => [...(hitsRef.current?.querySelectorAll<HTMLAnchorElement>('a') ?? [])];
  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const first = hits[0];
    if (e.key === 'ArrowDown' && hits.length > 0) {
      e.preventDefault();
      hit_links()[0]?.focus();
    } else if (e.key === 'Enter' && first) {
      e.preventDefault();
      setQuery('');
      window.location.hash = settings_hit_href(first);
    }
  };
  const onHitKey = (e: KeyboardEvent<HTMLUListElement>) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    const links = hit_links();
    const at = links.indexOf(document.activeElement as HTMLAnchorElement);
    if (at < 0) return;
    e.preventDefault();
    const next = at + (e.key === 'ArrowDown' ? 1 : -1);
    if (next < 0) document.getElementById(searchId)?.focus();
    else links[Math.min(next, links.length - 1)]?.focus();
  };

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
          aria-controls={searching ? `${searchId}-hits` : undefined}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onSearchKey}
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
            restart={store.offers('restartSupervisor') ? restart : undefined}
          />
        </div>
      )}
      <div className="settings-hub__body">
        {/* Before the rail in the page's order, drawn after it: Tab goes from the search to its hits and the page. */}
        <div className="settings-hub__main" ref={mainRef}>
          {searching ? (
            <section aria-label="Search results" className="settings-hub__hits">
              <p role="status" className="settings-hub__count">
                {hits.length === 0 ? 'Nothing matches. Try another word.' : `${hits.length} ${hits.length === 1 ? 'match' : 'matches'}`}
              </p>
              <ul id={`${searchId}-hits`} ref={hitsRef} className="settings-hub__hit-list" onKeyDown={onHitKey}>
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
