/** The project dialog's place: open a folder or start a new project. */
export function ProjectDialogHost({ kind, onClose }: { kind: 'open' | 'new'; onClose: () => void }) {
  const name = kind === 'open' ? 'Open folder' : 'New project';
  return (
    <section className="slot" aria-label={name} data-slot={name}>
      <h2 className="slot__name">{name}</h2>
      <button type="button" className="v-btn v-btn--ghost v-btn--sm slot__close" onClick={onClose}>
        Close
      </button>
    </section>
  );
}
