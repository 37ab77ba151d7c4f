/** A loading line that says what it waits for. */
export function Loading({ text }: { text: string }) {
  return (
    <p className="review-loading" role="status">
      <span className="v-spinner" aria-hidden>
        <span className="v-spinner__ring" />
      </span>
      {text}
    </p>
  );
}
