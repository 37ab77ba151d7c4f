/** Stands where a screen or panel of the app will be, and says which one. */
export function Slot({ name, detail, onClose }: { name: string; detail?: string; onClose?: () => void }) {
  return (
    <section className="slot" aria-label={name} data-slot={name}>
      <h2 className="slot__name">{name}</h2>
      {detail && <p className="slot__detail">{detail}</p>}
      {onClose && (
        <button type="button" className="v-btn v-btn--ghost v-btn--sm slot__close" onClick={onClose}>
          Close
        </button>
      )}
    </section>
  );
}
