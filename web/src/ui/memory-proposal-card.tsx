import { button_label, proposal_card, type ProposalButton, type ProposalInput } from '../model/memory-notes';
import { Button } from './button';
import { cx } from './class-names';
import './memory-proposal-card.css';

export interface MemoryProposalCardProps {
  proposal: ProposalInput;
  onButton: (button: ProposalButton) => void;
  busy?: boolean;
  className?: string;
}

const VARIANTS: Readonly<Record<ProposalButton, 'primary' | 'secondary' | 'ghost'>> = {
  save: 'primary',
  dismiss: 'ghost',
  view: 'secondary',
  undo: 'secondary',
};

/** A proposed memory note or how-to in a chat, in whichever state the user left it. */
export function MemoryProposalCard({ proposal, onButton, busy = false, className }: MemoryProposalCardProps) {
  const card = proposal_card(proposal);
  return (
    <section
      aria-label={`${card.lead} ${card.text}`}
      className={cx('v-memory-card', card.muted && 'v-memory-card--muted', className)}
    >
      <p className="v-memory-card__body">
        <strong className="v-memory-card__lead">{card.lead}</strong> <span className="v-memory-card__text">{card.text}</span>
      </p>
      {card.note && <p className="v-memory-card__note">{card.note}</p>}
      {card.buttons.length > 0 && (
        <div className="v-memory-card__buttons">
          {card.buttons.map((b) => (
            <Button key={b} size="sm" variant={VARIANTS[b]} disabled={busy} onClick={() => onButton(b)}>
              {button_label(b, proposal.kind)}
            </Button>
          ))}
        </div>
      )}
    </section>
  );
}
