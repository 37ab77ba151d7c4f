import { useEffect, useMemo, useState } from 'react';
import type { DesignDetail, DesignSize, DesignTarget } from '../../api/records/designs';
import { error_message } from '../../store/hooks';
import { Badge, Button, SegmentedControl, Spinner, type Tone } from '../../ui';
import { DesignCanvas } from './design-canvas';
import { ChatPanel, ChecksPanel, CommentsPanel, ExportPanel, VersionsPanel } from './design-panels';
import { is_fixed_kind, kind_label, offered_sizes, order_comments, pin_numbers, size_text } from './design-rules';
import { useDesign } from './use-design';
import { ErrorLine } from '../../ui/error-line';

type Panel = 'chat' | 'comments' | 'versions' | 'checks' | 'export';
const PANELS: readonly { value: Panel; label: string }[] = [
  { value: 'chat', label: 'Chat' },
  { value: 'comments', label: 'Comments' },
  { value: 'versions', label: 'Versions' },
  { value: 'checks', label: 'Checks' },
  { value: 'export', label: 'Export' },
];

export interface Result {
  tone: Tone;
  text: string;
}

/** What every panel gets: the loaded design, what is shown and the one way to run an action. */
export interface WorkspaceContext {
  detail: DesignDetail;
  shown: number | null;
  size: DesignSize;
  working: boolean;
  /** Clears the result line, runs, shows the success text (when given) or the failure, and re-loads. */
  act: (run: () => Promise<string | null | void>) => Promise<boolean>;
  setShown: (n: number | null) => void;
}

export function DesignWorkspace({ id }: { id: string }) {
  const { detail, error, reload } = useDesign(id);
  if (detail === null) {
    return (
      <section className="design-workspace design-workspace--loading" aria-label="Design">
        <BackButton />
        {error ? <ErrorLine error={error} className="design-error" /> : <Spinner label="Loading the design" />}
      </section>
    );
  }
  return <LoadedWorkspace detail={detail} loadError={error} reload={reload} />;
}

function BackButton() {
  return (
    <Button size="sm" variant="ghost" aria-label="Back to designs" onClick={() => (window.location.hash = '#/design')}>
      ← Designs
    </Button>
  );
}

function LoadedWorkspace({ detail, loadError, reload }: { detail: DesignDetail; loadError: string | null; reload: () => void }) {
  const { design } = detail;
  const working = design.status === 'working';
  const sizes = useMemo(() => offered_sizes(design), [design]);
  const [sizeName, setSizeName] = useState(() => sizes[0]?.name ?? '');
  const size = sizes.find((s) => s.name === sizeName) ?? sizes[0]!;
  const [picking, setPicking] = useState(false);
  const [picked, setPicked] = useState<DesignTarget | null>(null);
  const [shownNumber, setShown] = useState<number | null>(null);
  const [panel, setPanel] = useState<Panel>('chat');
  const [result, setResult] = useState<Result | null>(null);

  const current = detail.versions.find((v) => v.number === design.current) ?? null;
  const shownVersion = (shownNumber !== null ? detail.versions.find((v) => v.number === shownNumber) : null) ?? current;
  const viewingOld = shownVersion !== null && current !== null && shownVersion.number !== current.number;
  const ordered = useMemo(() => order_comments(detail.comments), [detail.comments]);
  const numbers = useMemo(() => pin_numbers(ordered), [ordered]);
  const open = useMemo(() => ordered.filter((c) => !c.resolved), [ordered]);

  useEffect(() => {
    if (!shownVersion) setPicking(false);
  }, [shownVersion]);

  const act: WorkspaceContext['act'] = async (run) => {
    setResult(null);
    try {
      const text = await run();
      if (text) setResult({ tone: 'success', text });
      return true;
    } catch (e) {
      setResult({ tone: 'danger', text: error_message(e) });
      return false;
    } finally {
      reload();
    }
  };
  const ctx: WorkspaceContext = {
    detail,
    shown: shownVersion?.number ?? null,
    size,
    working,
    act,
    setShown: (n) => setShown(n === null || n === design.current ? null : n),
  };

  return (
    <section className="design-workspace" aria-label={`Design ${design.title}`}>
      <header className="design-workspace__head" data-vantrel-perch="header">
        <BackButton />
        <h1>{design.title}</h1>
        <Badge tone="accent">{kind_label(design.kind)}</Badge>
        {design.project && <Badge>{design.project}</Badge>}
        {working ? (
          <span className="design-workspace__status">
            <Spinner label={design.statusText ?? 'Working'} />
            {`${design.statusText ?? 'Working'}…`}
          </span>
        ) : (
          design.statusText && <span className="design-workspace__status design-tone--warning">{design.statusText}</span>
        )}
      </header>
      <ErrorLine error={loadError} className="design-error" />
      <div className="design-workspace__body">
        <section className="design-workspace__canvas" aria-label="Canvas">
          <div className="design-workspace__bar">
            <SegmentedControl
              label="Device size"
              options={sizes.map((s) => ({ value: s.name, label: size_text(s) }))}
              value={size.name}
              onChange={setSizeName}
            />
            <Button
              size="sm"
              variant={picking ? 'primary' : 'secondary'}
              aria-pressed={picking}
              disabled={!shownVersion}
              onClick={() => setPicking((p) => !p)}
            >
              {picking ? 'Picking… (click an element)' : 'Point at an element'}
            </Button>
            {viewingOld && (
              <span className="design-workspace__viewing">
                {`Viewing v${shownVersion.number}`}
                <Button size="sm" variant="ghost" onClick={() => setShown(null)}>Back to current</Button>
              </span>
            )}
          </div>
          {shownVersion ? (
            <DesignCanvas
              key={`${shownVersion.number}`}
              version={shownVersion}
              size={size}
              network={design.network}
              fixed={is_fixed_kind(design.kind)}
              picking={picking}
              openComments={open}
              pinNumbers={numbers}
              onPicked={(target) => {
                setPicked(target);
                setPicking(false);
                setPanel('chat');
              }}
            />
          ) : working ? (
            <div className="design-workspace__empty"><Spinner label={design.statusText ?? 'Drafting'} /></div>
          ) : (
            <p className="design-workspace__empty">{design.statusText ?? 'No version yet.'}</p>
          )}
        </section>
        <section className="design-workspace__tools" aria-label="Design tools">
          <SegmentedControl label="Panel" options={PANELS} value={panel} onChange={setPanel} />
          <p role="status" className={`design-result${result ? ` design-tone--${result.tone}` : ''}`}>{result?.text ?? ''}</p>
          {panel === 'chat' && <ChatPanel ctx={ctx} picked={picked} clearPicked={() => setPicked(null)} />}
          {panel === 'comments' && <CommentsPanel ctx={ctx} ordered={ordered} numbers={numbers} />}
          {panel === 'versions' && <VersionsPanel ctx={ctx} />}
          {panel === 'checks' && <ChecksPanel ctx={ctx} />}
          {panel === 'export' && <ExportPanel ctx={ctx} />}
        </section>
      </div>
    </section>
  );
}
