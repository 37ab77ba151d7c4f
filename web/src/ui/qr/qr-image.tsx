import { useMemo } from 'react';
import { encode_qr, LEVEL, type Level } from './qr-encode';

const QUIET = 4;

/** The matrix as one path of unit squares, the quiet zone included in the view box. */
export function qr_path(modules: readonly Uint8Array[]): string {
  let d = '';
  modules.forEach((row, r) =>
    row.forEach((dark, c) => {
      if (dark) d += `M${c + QUIET},${r + QUIET}h1v1h-1z`;
    }),
  );
  return d;
}

/** A QR code of `value`, whole pixels per module; level L unless told. */
export function QrImage({ value, label, size = 220, level = LEVEL.L }: { value: string; label: string; size?: number; level?: Level }) {
  const qr = useMemo(() => encode_qr(value, level), [value, level]);
  const n = qr.size + 2 * QUIET;
  const pixels = n * Math.ceil(size / n);
  return (
    <svg className="qr-image" role="img" aria-label={label} viewBox={`0 0 ${n} ${n}`} width={pixels} height={pixels} shapeRendering="crispEdges">
      <rect width={n} height={n} fill="#fff" />
      <path d={qr_path(qr.modules)} fill="#000" />
    </svg>
  );
}
