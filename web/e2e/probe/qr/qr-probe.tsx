// Draws one QR image per case of the page's hash: a JSON list of
// {value, level ("L", "M", "Q" or "H"), size?}, URI-encoded.
import { createRoot } from 'react-dom/client';
import { LEVEL } from '../../../src/ui/qr/qr-encode';
import { QrImage } from '../../../src/ui/qr/qr-image';

interface Case {
  value: string;
  level: keyof typeof LEVEL;
  size?: number;
}

const cases = JSON.parse(decodeURIComponent(location.hash.slice(1)) || '[]') as Case[];
createRoot(document.getElementById('root')!).render(
  <main style={{ display: 'flex', flexWrap: 'wrap', gap: 16, padding: 16, background: '#888' }}>
    {cases.map((c, i) => (
      <figure key={i} data-case={i} style={{ margin: 0, lineHeight: 0 }}>
        <QrImage value={c.value} level={LEVEL[c.level]} label={`case ${i}`} {...(c.size ? { size: c.size } : {})} />
      </figure>
    ))}
  </main>,
);
