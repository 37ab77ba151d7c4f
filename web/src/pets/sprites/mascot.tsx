import type { ReactNode } from 'react';

import './sprites.css';

// The still figure beside the working verb; its pixels are given as [column, row] cells per part.

export type MascotMood = 'idle' | 'working' | 'needsYou' | 'done' | 'paused' | 'stopped' | 'failed';
type Motion = 'breathe' | 'bounce' | 'hop' | 'jump' | 'shake' | 'none';
type Cells = readonly (readonly [number, number])[];

const MOTIONS: Readonly<Record<MascotMood, Motion>> = {
  idle: 'breathe',
  working: 'bounce',
  needsYou: 'hop',
  done: 'jump',
  paused: 'breathe',
  stopped: 'none',
  failed: 'shake',
};

export const MASCOT_COLOURS = {
  body: '#5FD49A',
  ears: '#2E8F5E',
  mouth: '#123524',
  teeth: '#F4F7F2',
  whites: '#F4F7F2',
  pupils: '#0E1A14',
  wrench: '#9AA3AD',
  stoppedBody: '#8FA89A',
} as const;

const rows = (list: readonly [number, number, number][]): Cells => list.flatMap(([y, from, to]) => Array.from({ length: to - from + 1 }, (_, i) => [from + i, y] as const));
const both = (cells: Cells): Cells => [...cells, ...cells.map(([x, y]) => [x + 6, y] as const)];

const BODY = rows([
  [2, 4, 11],
  [3, 3, 12],
  [4, 2, 13],
  [5, 2, 13],
  [6, 2, 13],
  [7, 2, 13],
  [8, 2, 13],
  [9, 2, 13],
  [10, 3, 12],
  [11, 4, 5],
  [11, 10, 11],
  [12, 4, 5],
  [12, 10, 11],
]);
const EARS: Cells = [
  [3, 0],
  [3, 1],
  [4, 1],
  [12, 0],
  [12, 1],
  [11, 1],
];

type EyeForm = 'open' | 'half' | 'wide' | 'happy' | 'low' | 'crossed';
const EYE_OF: Readonly<Record<MascotMood, EyeForm>> = {
  idle: 'open',
  working: 'half',
  needsYou: 'wide',
  done: 'happy',
  paused: 'low',
  stopped: 'low',
  failed: 'crossed',
};
const EYES: Readonly<Record<EyeForm, { whites: Cells; pupils: Cells }>> = {
  open: { whites: both([[4, 5], [5, 5], [4, 6]]), pupils: both([[5, 6]]) },
  half: { whites: both([[4, 6]]), pupils: both([[5, 6]]) },
  wide: { whites: both([[4, 4], [5, 4], [4, 5], [4, 6], [5, 6]]), pupils: both([[5, 5]]) },
  happy: { whites: [], pupils: both([[4, 6], [5, 5], [6, 6]]) },
  low: { whites: both([[5, 6]]), pupils: both([[4, 6]]) },
  crossed: { whites: [], pupils: both([[4, 4], [6, 4], [5, 5], [4, 6], [6, 6]]) },
};

type MouthForm = 'grin' | 'flat' | 'wobbly';
const MOUTHS: Readonly<Record<MouthForm, { mouth: Cells; teeth: Cells }>> = {
  grin: { mouth: [[4, 8], [6, 8], [8, 8], [10, 8], [5, 9], [6, 9], [7, 9], [8, 9], [9, 9], [10, 9]], teeth: [[5, 8], [7, 8], [9, 8], [11, 8]] },
  flat: { mouth: rows([[8, 5, 10]]), teeth: [] },
  wobbly: { mouth: [[5, 8], [6, 9], [7, 8], [8, 9], [9, 8], [10, 9]], teeth: [] },
};
const WRENCH: Cells = [
  [13, 6],
  [15, 6],
  [13, 7],
  [14, 7],
  [15, 7],
  [14, 8],
  [14, 9],
  [14, 10],
];

function cells_path(cells: Cells): string {
  return cells.map(([x, y]) => `M${x} ${y}h1v1h-1z`).join('');
}

function Part({ name, cells, fill }: { name: string; cells: Cells; fill: string }) {
  if (cells.length === 0) return null;
  return <path data-part={name} d={cells_path(cells)} fill={fill} />;
}

export interface MascotProps {
  mood?: MascotMood;
  size?: number;
  label?: string;
  /** Shows the extras below 48 pixels too. */
  extras?: boolean;
  still?: boolean;
}

export function Mascot({ mood = 'idle', size = 24, label, extras, still = false }: MascotProps) {
  const motion: Motion = still ? 'none' : MOTIONS[mood];
  const stopped = mood === 'stopped';
  const eyes = EYES[EYE_OF[mood]];
  const mouth = MOUTHS[stopped ? 'flat' : mood === 'failed' ? 'wobbly' : 'grin'];
  const showExtras = extras ?? size >= 48;
  const classes = ['v-vantrel', `v-vantrel--${motion}`, `v-vantrel--mood-${mood}`, stopped && 'v-vantrel--muted'].filter(Boolean).join(' ');
  let extra: ReactNode = null;
  if (showExtras) {
    if (mood === 'working') extra = <span className="v-vantrel__spark" aria-hidden />;
    else if (mood === 'needsYou') extra = <span className="v-vantrel__alert" aria-hidden>!</span>;
    else if (mood === 'done') extra = [1, 2, 3].map((n) => <span key={n} className={`v-vantrel__confetti v-vantrel__confetti--${n}`} aria-hidden />);
    else if (mood === 'paused') extra = [1, 2].map((n) => <span key={n} className={`v-vantrel__z v-vantrel__z--${n}`} aria-hidden>z</span>);
    else if (mood === 'failed') extra = <span className="v-vantrel__drop" aria-hidden />;
  }
  return (
    <span
      className={classes}
      data-mood={mood}
      style={{ width: size, height: Math.round((size * 13) / 16) }}
      {...(label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true })}
    >
      <svg className="v-vantrel__svg" viewBox="0 0 16 13" width={size} height={Math.round((size * 13) / 16)} shapeRendering="crispEdges" aria-hidden>
        <Part name="body" cells={BODY} fill={stopped ? MASCOT_COLOURS.stoppedBody : MASCOT_COLOURS.body} />
        {!stopped && <Part name="ears" cells={EARS} fill={MASCOT_COLOURS.ears} />}
        <Part name="mouth" cells={mouth.mouth} fill={MASCOT_COLOURS.mouth} />
        <Part name="teeth" cells={mouth.teeth} fill={MASCOT_COLOURS.teeth} />
        <g className={mood === 'idle' && !still ? 'v-vantrel__eyes v-vantrel__eyes--blink' : 'v-vantrel__eyes'}>
          <Part name="whites" cells={eyes.whites} fill={MASCOT_COLOURS.whites} />
          <Part name="pupils" cells={eyes.pupils} fill={MASCOT_COLOURS.pupils} />
        </g>
        {mood === 'working' && <Part name="wrench" cells={WRENCH} fill={MASCOT_COLOURS.wrench} />}
      </svg>
      {extra}
    </span>
  );
}
