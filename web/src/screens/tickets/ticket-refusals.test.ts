import { describe, expect, it } from 'vitest';
import { composer_refusal, new_ticket_ready, new_ticket_refusals, reply_text_refusal, tags_refusal } from './ticket-refusals';

const draft = { email: 'ana@example.com', name: 'Ana', subject: 'Refund', text: 'Where is it?' };

describe('the new ticket form', () => {
  it.each<[string, Partial<typeof draft>, Record<string, string>]>([
    ['a plain ticket', {}, {}],
    ['an address without a domain', { email: 'ana@' }, { email: 'Enter an e-mail address, like ana@example.com.' }],
    ['an address with a blank inside', { email: 'ana @example.com' }, { email: 'Enter an e-mail address, like ana@example.com.' }],
    ['blanks around an address', { email: '  ana@example.com ' }, {}],
    ['a name of 201 characters', { name: 'n'.repeat(201) }, { name: 'The name is 1 character over the limit of 200.' }],
    ['200 flags for a name', { name: '🇩🇪'.repeat(200) }, {}],
    ['a subject of 50,001 characters', { subject: 's'.repeat(50_001) }, { subject: 'The subject is 1 character over the limit of 50,000.' }],
  ])('%s', (_name, change, want) => {
    expect(new_ticket_refusals({ ...draft, ...change })).toEqual(want);
  });

  it('stays off while a required field is blank or a refusal stands', () => {
    expect(new_ticket_ready(draft)).toBe(true);
    expect(new_ticket_ready({ ...draft, subject: '  ' })).toBe(false);
    expect(new_ticket_ready({ ...draft, email: 'nobody' })).toBe(false);
    expect(new_ticket_ready({ ...draft, name: '' })).toBe(true);
  });
});

describe('tags', () => {
  it.each<[string, string, string | null]>([
    ['capitals and blanks are fine', ' Billing , Shipping ', null],
    ['an empty item is dropped', 'billing,,shipping', null],
    ['a tag with a blank inside', 'late delivery', '“late delivery” is not a tag: use letters, digits, "-" and "_", up to 40.'],
    ['a tag of 41 letters', 't'.repeat(41), `“${'t'.repeat(41)}” is not a tag: use letters, digits, "-" and "_", up to 40.`],
    ['21 tags', Array.from({ length: 21 }, (_, i) => `t${i}`).join(','), 'A ticket takes at most 20 tags.'],
  ])('%s', (_name, typed, want) => expect(tags_refusal(typed)).toBe(want));
});

describe('the composer and the waiting reply', () => {
  it('lets a long text go as the reply but not as instructions', () => {
    const long = 'x'.repeat(4_001);
    expect(composer_refusal(long, 'text')).toBeNull();
    expect(composer_refusal(long, 'instructions')).toBe('Instructions go up to 4,000 characters; send a longer text with Use my text.');
    expect(composer_refusal('x'.repeat(4_000), 'instructions')).toBeNull();
  });

  it.each<[string, string, 'note' | 'text', string]>([
    ['a note', 'n'.repeat(50_001), 'note', 'The note is 1 character over the limit of 50,000.'],
    ['a reply', 'r'.repeat(50_002), 'text', 'The reply is 2 characters over the limit of 50,000.'],
  ])('refuses %s over the limit', (_name, text, action, want) => expect(composer_refusal(text, action)).toBe(want));

  it('refuses an edited reply left blank or too long', () => {
    expect(reply_text_refusal('   ')).toBe('Fill in the reply’s text.');
    expect(reply_text_refusal('r'.repeat(50_001))).toBe('The reply is 1 character over the limit of 50,000.');
    expect(reply_text_refusal('Thanks!')).toBeNull();
  });
});
