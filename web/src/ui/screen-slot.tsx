/** Stands where a screen of the app will be, and says which one. */
export function ScreenSlot({ name, detail }: { name: string; detail?: string | null }) {
  return (
    <section className="slot" aria-label={name} data-slot={name}>
      <h2 className="slot__name">{name}</h2>
      {detail && <p className="slot__detail">{detail}</p>}
    </section>
  );
}
