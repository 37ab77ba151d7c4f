import { ScreenSlot } from '../../ui/screen-slot';

/** The task file a "vantrel:open-file" event asked for, over the whole window. */
export function FullWindowViewer({ request, onClose }: { request: unknown; onClose: () => void }) {
  void request;
  return (
    <div className="slot-overlay">
      <ScreenSlot name="File viewer" />
      <button type="button" className="v-btn v-btn--ghost v-btn--sm slot__close" onClick={onClose}>
        Close
      </button>
    </div>
  );
}
