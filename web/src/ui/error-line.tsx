/** A failure in a line of its own, read out as it appears; nothing while there is none. */
export function ErrorLine({ error, className, id }: { error: string | null | undefined; className?: string; id?: string }) {
  return error ? (
    <p id={id} role="alert" className={className}>
      {error}
    </p>
  ) : null;
}
