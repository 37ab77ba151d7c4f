// What the help desk's forms refuse before sending, with the engine's limits:
// mail and notes up to 50,000 characters, draft instructions up to 4,000,
// names up to 200, at most 20 tags of a lowercase word each.

import { check_email, check_length, check_plain_text, check_required, first_refusal, type Refusal } from '../../model/validators';
import { split_tags } from './ticket-texts';

export const MAIL_MAX = 50_000;
export const INSTRUCTIONS_MAX = 4_000;
const NAME_MAX = 200;
const TAGS_MAX = 20;
const TAG = /^[a-z0-9][a-z0-9_-]{0,39}$/;

export type NewTicketDraft = { email: string; name: string; subject: string; text: string };

/** Only the fields with something to say; blanks of required fields wait for the submit to stay off. */
export function new_ticket_refusals(f: NewTicketDraft): Partial<Record<keyof NewTicketDraft, string>> {
  const found: Partial<Record<keyof NewTicketDraft, Refusal>> = {
    email: check_email(f.email),
    name: first_refusal(check_plain_text(f.name, 'name'), check_length(f.name.trim(), NAME_MAX, 'name')),
    subject: first_refusal(check_plain_text(f.subject, 'subject'), check_length(f.subject.trim(), MAIL_MAX, 'subject')),
    text: first_refusal(check_plain_text(f.text, 'text', { lines: true }), check_length(f.text.trim(), MAIL_MAX, 'text')),
  };
  return Object.fromEntries(Object.entries(found).filter(([, r]) => r !== null)) as Partial<Record<keyof NewTicketDraft, string>>;
}

export function new_ticket_ready(f: NewTicketDraft): boolean {
  return [f.email, f.subject, f.text].every((v) => v.trim() !== '') && Object.keys(new_ticket_refusals(f)).length === 0;
}

export function tags_refusal(typed: string): Refusal {
  const tags = split_tags(typed);
  if (tags.length > TAGS_MAX) return `A ticket takes at most ${TAGS_MAX} tags.`;
  const bad = tags.find((t) => !TAG.test(t));
  return bad === undefined ? null : `“${bad}” is not a tag: use letters, digits, "-" and "_", up to 40.`;
}

/** The composer's text, for the action the user is about to take. */
export function composer_refusal(text: string, action: 'note' | 'text' | 'instructions'): Refusal {
  const t = text.trim();
  if (action === 'instructions') {
    return check_length(t, INSTRUCTIONS_MAX) !== null
      ? `Instructions go up to ${INSTRUCTIONS_MAX.toLocaleString('en')} characters; send a longer text with Use my text.`
      : null;
  }
  return check_length(t, MAIL_MAX, action === 'note' ? 'note' : 'reply');
}

export function reply_text_refusal(text: string): Refusal {
  return first_refusal(check_required(text, 'reply’s text'), check_length(text.trim(), MAIL_MAX, 'reply'));
}
