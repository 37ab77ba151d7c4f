import { useState } from 'react';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button, Meter } from '../../ui';
import { empty_action_link, home_tiles, LINKS, spark_points, type Tile, type Traffic } from './tiles';
import './business-home.css';
import { ErrorLine } from '../../ui/error-line';

const go = (hash: string) => {
  location.hash = hash;
};

function Spark({ values }: { values: readonly number[] }) {
  if (values.length < 2) return null;
  return (
    <svg className="biz-spark" viewBox="0 0 120 28" preserveAspectRatio="none" aria-hidden="true">
      <polyline points={spark_points(values)} fill="none" stroke="currentColor" strokeWidth="1.6" vectorEffect="non-scaling-stroke" />
    </svg>
  );
}

function TileCard({ tile, navigate }: { tile: Tile; navigate: (hash: string) => void }) {
  return (
    <article className={`biz-tile biz-tile--${tile.tone}`} style={{ ['--biz-tint' as string]: `var(--v-series${(tile.slot % 6) + 1})` }} aria-label={tile.title}>
      <header className="biz-tile__head">
        <h2 className="biz-tile__title">{tile.title}</h2>
        <Button size="sm" variant="ghost" onClick={() => navigate(tile.link)} aria-label={`Open ${tile.title}`}>
          Open
        </Button>
      </header>
      <p className="biz-tile__headline">{tile.headline}</p>
      <p className="biz-tile__detail">{tile.detail}</p>
      {tile.spark && <Spark values={tile.spark} />}
      {tile.meter && <Meter value={tile.meter.value} label={tile.meter.label} tone={tile.meter.tone} />}
      {tile.items.length > 0 && (
        <ul className="biz-tile__items">
          {tile.items.map((item, i) => (
            <li key={i}>{item}</li>
          ))}
        </ul>
      )}
      {tile.empty && (
        <div className="biz-tile__empty">
          <p>{tile.empty.text}</p>
          <Button variant="primary" size="sm" onClick={() => navigate(empty_action_link(tile))}>
            {tile.empty.action}
          </Button>
        </div>
      )}
    </article>
  );
}

export function BusinessHome({ navigate = go }: { taskId?: string | null; navigate?: (hash: string) => void }) {
  const [counter, setCounter] = useState(0);
  const home = useKeyedQuery(`biz-home:${counter}`, (store) => store.api.getBusinessHome());
  const traffic = useKeyedQuery(`biz-traffic:${counter}`, (store) =>
    store.api.getBusinessTraffic(counter > 0 ? { fresh: '1' } : {}),
  );
  const read: Traffic | null = traffic.data
    ? { connected: traffic.data.connected, sites: traffic.data.sites, errors: traffic.data.errors }
    : traffic.error
      ? { connected: true, sites: [], errors: [traffic.error] }
      : null;
  return (
    <div className="biz-screen">
      <header className="biz-head" data-vantrel-perch="header">
        <h1>Business</h1>
        <span className="biz-spacer" />
        <Button onClick={() => navigate(LINKS.crews)}>Business crews</Button>
        <Button onClick={() => navigate(LINKS.setup)}>Set up business</Button>
        <Button onClick={() => navigate(LINKS.autonomy)}>Autonomous mode</Button>
        <Button onClick={() => setCounter((n) => n + 1)} disabled={home.loading}>
          Refresh
        </Button>
      </header>
      <ErrorLine error={home.error} className="biz-alert" />
      {!home.data && !home.error && (
        <p className="biz-muted" role="status">
          Loading the business home
        </p>
      )}
      {home.data && (
        <div className="biz-tiles">
          {home_tiles(home.data, read).map((tile) => (
            <TileCard key={tile.id} tile={tile} navigate={navigate} />
          ))}
        </div>
      )}
    </div>
  );
}
