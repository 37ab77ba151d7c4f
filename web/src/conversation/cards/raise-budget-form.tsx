import './cards.css';
import { useId, useState, type FormEvent } from 'react';
import type { Task } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';
import { budget_text, first_raise, raise_amount, MAX_RAISE_USD } from './card-model';
import { ErrorLine } from '../../ui/error-line';

export interface RaiseBudgetFormProps {
  task: Pick<Task, 'id' | 'stateReason'>;
  /** the task's budget when known; without one the field starts at $1 */
  budget?: { limitUsd: number } | null;
}

export function RaiseBudgetForm({ task, budget }: RaiseBudgetFormProps) {
  const store = useVantrelStore();
  const [value, setValue] = useState(() => String(first_raise(budget?.limitUsd)));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fieldId = useId();
  const amount = raise_amount(value);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (amount === null || busy) return;
    setBusy(true);
    setError(null);
    try {
      await store.raiseBudget(task.id, amount);
    } catch (err) {
      setError(error_message(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="budget-form" aria-label="Raise budget" onSubmit={(e) => void submit(e)}>
      <p className="budget-form__text">{budget_text(task.stateReason)}</p>
      <div className="budget-form__row">
        <label htmlFor={fieldId}>Add $</label>
        <input
          id={fieldId}
          type="number"
          inputMode="decimal"
          min={0.01}
          max={MAX_RAISE_USD}
          step={0.01}
          value={value}
          disabled={busy}
          onChange={(e) => setValue(e.target.value)}
        />
        <Button type="submit" variant="primary" size="sm" disabled={busy || amount === null}>
          Raise budget
        </Button>
      </div>
      <ErrorLine error={error} className="acard__error" />
    </form>
  );
}
