import './files.css';

import { useState } from 'react';

import { read_browser_report, type BrowserReport } from '../../api/records/reports';
import type { Artifact } from '../../model/records';
import { useArtifactReport } from '../../store/screen-hooks';
import { Button } from '../../ui';
import { FilesDialog, useArtifactBytes, useBlobUrl } from './viewer-parts';
import { ErrorLine } from '../../ui/error-line';

const SHOWN_FINDINGS = 5;
const SHOTS = [['before', 'Before'], ['after', 'After'], ['diff', 'Diff']] as const;

type Finding = BrowserReport['findings'][number];

/** Findings over their threshold first, each group in its own order. */
export const ordered_findings = (findings: readonly Finding[]) => [
  ...findings.filter((f) => f.overThreshold),
  ...findings.filter((f) => !f.overThreshold),
];

/** A screenshot shown in the page from its bytes; the URL is freed when the dialog closes. */
function ShotDialog({ artifactId, label, onClose }: { artifactId: string; label: string; onClose: () => void }) {
  const loaded = useArtifactBytes(artifactId);
  const held = loaded.data?.id === artifactId ? loaded.data.bytes : null;
  const url = useBlobUrl(held, 'image/png');
  return (
    <FilesDialog label={label} className="shot-dialog" onClose={onClose}>
      <h2 className="v-dialog__title">{label}</h2>
      {url ? (
        <img className="shot-dialog__image" src={url} alt={label} />
      ) : loaded.error ? (
        <ErrorLine error={`Could not load the screenshot: ${loaded.error}`} className="v-dialog__error" />
      ) : (
        <p className="v-dialog__body">Loading the screenshot</p>
      )}
      <div className="v-dialog__actions">
        <Button data-autofocus="" onClick={onClose}>
          Close
        </Button>
      </div>
    </FilesDialog>
  );
}

/** A browser check's findings and its screenshots per page. */
export function BrowserCheckReport({ artifact }: { artifact: Artifact }) {
  const read = useArtifactReport(artifact.id, read_browser_report);
  const [shot, setShot] = useState<{ id: string; label: string } | null>(null);
  if (read.status === 'loading') return <p className="browser-check__note">Loading the browser check</p>;
  if (read.status === 'error' || read.report === null) {
    return (
      <ErrorLine error="The browser check report could not be read." className="browser-check__note" />
    );
  }
  const findings = ordered_findings(read.report.findings);
  return (
    <div className="browser-check">
      {findings.length === 0 ? (
        <p className="browser-check__note">No new problems in the browser.</p>
      ) : (
        <ul className="browser-check__findings">
          {findings.slice(0, SHOWN_FINDINGS).map((f, i) => (
            <li key={i} className={f.overThreshold ? 'browser-check__finding--over' : undefined}>
              {f.overThreshold ? (
                <span aria-label="Over threshold: ">✗</span>
              ) : (
                <span aria-hidden="true">•</span>
              )}{' '}
              <code>{f.page ?? 'app'}</code> {f.message}
            </li>
          ))}
          {findings.length > SHOWN_FINDINGS && <li className="browser-check__more">{findings.length - SHOWN_FINDINGS} more in the checks output</li>}
        </ul>
      )}
      {read.report.pages.map((page) => (
        <div key={page.path} className="browser-check__page">
          <code className="browser-check__path">{page.path}</code>
          <div className="browser-check__shots">
            {SHOTS.map(([key, label]) => {
              const id = page[key];
              return id ? (
                <Button key={key} size="sm" aria-label={`${label}: ${page.path}`} onClick={() => setShot({ id, label: `${label}: ${page.path}` })}>
                  {label}
                </Button>
              ) : (
                <span key={key} className="browser-check__shot-missing">
                  {label}
                </span>
              );
            })}
          </div>
        </div>
      ))}
      {shot && <ShotDialog artifactId={shot.id} label={shot.label} onClose={() => setShot(null)} />}
    </div>
  );
}
