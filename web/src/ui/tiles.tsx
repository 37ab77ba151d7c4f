import { budget_bar } from '../model/costs';
import { count, money } from '../model/format';
import { Meter } from './meter';
import { Stat } from './surfaces';

export function SpentTodayTile({ spentUsd, limitUsd }: { spentUsd: number; limitUsd: number | null }) {
  const bar = budget_bar(spentUsd, limitUsd);
  return (
    <Stat
      label="Spent today"
      value={money(spentUsd)}
      detail={limitUsd === null ? 'No daily budget set' : `of ${money(limitUsd)} daily budget`}
    >
      {limitUsd !== null && bar.fraction !== null && (
        <Meter value={bar.fraction} label={`Daily budget: ${bar.label}`} tone={bar.tone} />
      )}
    </Stat>
  );
}

export function CallsAvoidedTile({
  steps,
  savedUsd,
  tokens,
  label = 'Claude calls avoided',
}: {
  steps: number;
  savedUsd: number;
  tokens: number;
  label?: string;
}) {
  return <Stat label={label} value={count(steps)} detail={`≈ ${money(savedUsd)} saved · ${count(tokens)} tokens kept local`} />;
}
