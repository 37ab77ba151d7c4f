import { describe, expect, it } from 'vitest';
import { SLASH_COMMANDS, background_prompt, classify_input, slash_suggestions } from './classify';
import { apply_mention, mention_at, mention_suggestions } from './mentions';

describe('classify_input', () => {
  it.each([
    ['  # remember the port is 8080  ', { kind: 'note', text: 'remember the port is 8080' }],
    ['!ls -la', { kind: 'shell', command: 'ls -la' }],
    ['/', { kind: 'prompt', text: '/' }],
    ['/model opus', { kind: 'slash', name: 'model', args: 'opus' }],
    ['/goal  --check "a b"  x ', { kind: 'slash', name: 'goal', args: '--check "a b"  x' }],
    ['/context', { kind: 'slash', name: 'context', args: '' }],
    ['/usr/bin is where', { kind: 'prompt', text: '/usr/bin is where' }],
    ['fix the bug', { kind: 'prompt', text: 'fix the bug' }],
  ])('%j', (text, want) => expect(classify_input(text)).toEqual(want));

  it.each([
    ['/bg fix it', 'fix it'],
    ['  /bg  ', ''],
    ['/bgx', null],
    ['fix /bg', null],
  ])('background prompt of %j', (text, want) => expect(background_prompt(text)).toBe(want));
});

describe('slash_suggestions', () => {
  const names = (text: string, playbooks = []) => slash_suggestions(text, SLASH_COMMANDS, playbooks).map((s) => s.name);

  it('offers the 22 commands in order for a lone slash, never the hidden alias', () => {
    const all = names('/');
    expect(all).toHaveLength(22);
    expect(all.slice(0, 3)).toEqual(['compact', 'context', 'model']);
    expect(all).not.toContain('agents');
  });

  it.each([
    ['  /CO', ['compact', 'context', 'cost']],
    ['/model x', []],
    ['/mo ', []],
    ['hi /co', []],
  ])('%j offers %j', (text, want) => expect(names(text)).toEqual(want));

  it('adds playbooks by their typed prefix with their usage', () => {
    const playbooks = [
      { name: 'release', description: 'Cut a release', inputs: [{ name: 'version', required: true }, { name: 'notes', required: false }] },
      { name: 'Review', description: 'x', inputs: [] },
    ];
    const got = slash_suggestions('/re', SLASH_COMMANDS, playbooks);
    expect(got.map((s) => [s.kind, s.name, s.usage])).toEqual([
      ['command', 'rewind', ''],
      ['command', 'recap', ''],
      ['command', 'resume', ''],
      ['playbook', 'release', 'version=… [notes=…]'],
    ]);
  });
});

describe('mentions', () => {
  const tickets = Array.from({ length: 20 }, (_, i) => ({ number: i + 5, subject: i === 3 ? 'Fix the tab bar' : `Ticket ${String.fromCharCode(97 + i)}` }));
  tickets.push({ number: 120, subject: 'Cabinet' }, { number: 121, subject: 'x'.repeat(70) });
  const files = ['docs/guide.md', 'src/about.ts', 'src/main.ts', 'REPORT.PDF'];

  it.each([
    ['see @sr', 7, { start: 4, query: 'sr' }],
    ['@', 1, { start: 0, query: '' }],
    ['mail@host', 9, null],
    ['@a@b', 4, null],
    ['see @src/ma more', 11, { start: 4, query: 'src/ma' }],
  ])('mention_at(%j, %i)', (text, cursor, want) => expect(mention_at(text, cursor)).toEqual(want));

  it.each([
    ['#12', ['@ticket#12', '@ticket#120', '@ticket#121']],
    ['#', tickets.slice(0, 8).map((t) => `@ticket#${t.number}`)],
    ['ab', ['@ticket#8', '@ticket#120', '@src/about.ts']],
    ['12', ['@ticket#12', '@ticket#120', '@ticket#121']],
  ])('suggestions for %j', (query, want) => {
    const got = mention_suggestions(query, { tickets, files }).map((s) => s.insert);
    expect(got.slice(0, want.length)).toEqual(want);
    if (query.startsWith('#')) expect(got).toHaveLength(want.length);
  });

  it('labels tickets clipped to 60 and files with their kind and matched positions', () => {
    const [t] = mention_suggestions('#121', { tickets, files });
    expect(t!.label).toBe(`#121 ${'x'.repeat(59)}…`);
    const got = mention_suggestions('guide', { tickets: [], files });
    expect(got[0]).toEqual({ kind: 'doc', insert: '@docs/guide.md', label: 'docs/guide.md', indices: [5, 6, 7, 8, 9] });
    expect(mention_suggestions('report', { tickets: [], files })[0]!.kind).toBe('doc');
    expect(mention_suggestions('main', { tickets: [], files })[0]!.kind).toBe('file');
  });

  it('fills n with files after the tickets', () => {
    const many = Array.from({ length: 20 }, (_, i) => `f${i}.ts`);
    expect(mention_suggestions('', { tickets: [], files: many }, 8)).toHaveLength(8);
  });

  it.each([
    ['see @ma', 7, 'see @src/main.ts ', 17],
    ['see @ma and', 7, 'see @src/main.ts and', 17],
    ['see @mxx and', 6, 'see @src/main.ts and', 17],
    ['see @ma', 3, 'see @ma', 3],
  ])('apply_mention(%j, %i)', (text, cursor, value, at) => {
    expect(apply_mention(text, cursor, { insert: '@src/main.ts' })).toEqual({ value, cursor: at });
  });
});
