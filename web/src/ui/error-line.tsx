import { useAnnounce } from './announcer';

/** A failure in a line of its own, read out as it appears; nothing while there is none. */
export function ErrorLine({ error, className, id }: { error: string | null | undefined; className?: string; id?: string }) {
  // The alert role marks it for reading later; the announcer is what makes it heard as it comes.
  useAnnounce(error);
  return error ? (
    <p id={id} role="alert" className={className}>
      {error}
    </p>
  ) : null;
}
