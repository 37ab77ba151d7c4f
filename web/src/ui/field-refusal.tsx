import './field-refusal.css';

/**
 * Why a field's value cannot be sent, shown beside it. The field points at
 * it with aria-describedby and sets aria-invalid while it shows.
 */
export function FieldRefusal({ id, text }: { id: string; text: string | null }) {
  if (!text) return null;
  return (
    <span id={id} className="v-refusal">
      {text}
    </span>
  );
}
