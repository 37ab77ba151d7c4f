/** A failure in a line of its own, read out as it appears; nothing while there is none. */
export function ErrorLine({ error, className }: { error: string | null | undefined; className?: string }) {
  return error ? (
    <p role="alert" className={className}>
      {error}
    </p>
  ) : null;
}
