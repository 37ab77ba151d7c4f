import { useEffect, useState } from 'react';
import { artifact_url } from '../../api/artifact-url';
import { useVantrelStore } from '../../store/hooks';

/** An image artifact: a direct link behind the loopback proxy, else its bytes as a blob. A blank while missing. */
export function ArtifactImage({ id, alt, className }: { id: string | null; alt: string; className?: string }) {
  const store = useVantrelStore();
  const direct = id === null ? undefined : artifact_url(id);
  const [blobUrl, setBlobUrl] = useState<string | null>(null);
  useEffect(() => {
    if (id === null || direct !== undefined) return;
    let url: string | null = null;
    let current = true;
    store.artifactBytes(id).then(
      (bytes) => {
        if (!current) return;
        url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: 'image/png' }));
        setBlobUrl(url);
      },
      () => {},
    );
    return () => {
      current = false;
      if (url) URL.revokeObjectURL(url);
      setBlobUrl(null);
    };
  }, [id, direct, store]);
  const src = direct ?? blobUrl;
  // An image with no alternative text is decoration, so its placeholder is too.
  if (!src) return alt ? <span role="img" aria-label={alt} className={`design-blank ${className ?? ''}`} /> : <span aria-hidden="true" className={`design-blank ${className ?? ''}`} />;
  return <img src={src} alt={alt} className={className} />;
}
