export function Spinner({ label = 'Working' }: { label?: string }) {
  return (
    <span role="status" aria-label={label} className="v-spinner">
      <span className="v-spinner__ring" aria-hidden />
    </span>
  );
}
