import { describe, expect, it } from 'vitest';
import type { DesignComment, DesignVersion } from '../../api/records/designs';
import { check_summary, offered_sizes, order_comments, pin_numbers, slug, target_text, version_title } from './design-rules';

type Checks = DesignVersion['checks'];
const clean: Checks = { rendered: true, error: null, axe: [], consoleErrors: [], blockedHosts: [] };
const issue = (impact: Checks['axe'][number]['impact']) => ({ id: `a-${impact}`, impact, help: 'x', nodes: 1, targets: [] });

describe('check summary', () => {
  it.each<[string, Partial<Checks>, string, string]>([
    ['clean', {}, 'No accessibility problems', 'success'],
    ['not rendered, no error', { rendered: false }, 'Not rendered: no browser', 'danger'],
    ['not rendered with an error', { rendered: false, error: 'timed out', axe: [issue('minor')] }, 'Not rendered: timed out', 'danger'],
    ['one minor issue', { axe: [issue('minor')] }, '1 accessibility problem', 'warning'],
    ['issue without impact', { axe: [issue(null), issue('moderate')] }, '2 accessibility problems', 'warning'],
    ['serious and critical', { axe: [issue('serious'), issue('critical'), issue('minor')] }, '3 accessibility problems (2 serious)', 'danger'],
    ['a script error', { consoleErrors: ['boom'] }, 'No accessibility problems · 1 script error', 'danger'],
    ['blocked hosts', { blockedHosts: ['a.example', 'b.example'] }, 'No accessibility problems · blocked a.example, b.example', 'warning'],
    [
      'all at once',
      { axe: [issue('minor')], consoleErrors: ['a', 'b'], blockedHosts: ['cdn.example'] },
      '1 accessibility problem · 2 script errors · blocked cdn.example',
      'danger',
    ],
  ])('%s', (_name, checks, text, tone) => {
    expect(check_summary({ ...clean, ...checks })).toEqual({ text, tone });
  });
});

describe('slug', () => {
  it.each([
    ['Storefront Landing Page', 'storefront-landing-page'],
    ['  Spring -- SALE!! 2026 ', 'spring-sale-2026'],
    ['Café menu', 'caf-menu'],
    ['---', 'design'],
    ['¡¿…?!', 'design'],
    ['', 'design'],
  ])('%j → %s', (title, expected) => {
    expect(slug(title)).toBe(expected);
  });
});

describe('texts', () => {
  const rect = { x: 10.4, y: 20.6, width: 5, height: 5 };
  it.each([
    [{ selector: null, text: 'ignored', rect }, 'Point 10, 21'],
    [{ selector: 'main > h1', text: null, rect }, 'main > h1'],
    [{ selector: '#cta', text: 'Get started', rect }, '#cta \u201cGet started\u201d'],
    [{ selector: 'p', text: 'x'.repeat(41), rect }, `p \u201c${'x'.repeat(40)}…\u201d`],
  ])('target %#', (target, expected) => {
    expect(target_text(target)).toBe(expected);
  });

  it.each<[Pick<DesignVersion, 'number' | 'source' | 'instruction'>, string]>([
    [{ number: 1, source: 'generate', instruction: 'A page' }, 'v1 · First draft'],
    [{ number: 2, source: 'edit', instruction: 'y'.repeat(90) }, `v2 · Edit: ${'y'.repeat(80)}`],
    [{ number: 3, source: 'revert', instruction: 'Back to version 1\nmore' }, 'v3 · Revert: Back to version 1'],
    [{ number: 4, source: 'comments', instruction: 'a\nb' }, 'v4 · Comments: a\nb'],
  ])('version title %#', (v, expected) => {
    expect(version_title(v)).toBe(expected);
  });
});

describe('sizes offered', () => {
  const phone = { name: 'mobile', width: 390, height: 844 };
  const square = { name: 'square', width: 1080, height: 1080 };
  it('adds the missing device sizes to a page, after its own', () => {
    expect(offered_sizes({ kind: 'landing_page', sizes: [phone] }).map((s) => s.name)).toEqual(['mobile', 'desktop', 'tablet']);
  });
  it('keeps a fixed canvas as it is', () => {
    expect(offered_sizes({ kind: 'ad_creative', sizes: [square] })).toEqual([square]);
    expect(offered_sizes({ kind: 'slides', sizes: [square] })).toEqual([square]);
  });
});

describe('comment order and pin numbers', () => {
  const at = (min: number) => new Date(Date.UTC(2026, 0, 1, 0, min)).toISOString();
  const target = { selector: 'h1', tag: 'h1', text: null, rect: { x: 0, y: 0, width: 1, height: 1 }, size: 'desktop' };
  const comment = (id: string, min: number, resolved: boolean, targeted: boolean): DesignComment => ({
    id, version: 1, target: targeted ? target : null, text: id, author: 'owner', resolvedIn: null, resolved, createdAt: at(min),
  });
  it('orders open first by time and numbers only the comments with a target', () => {
    const ordered = order_comments([
      comment('old-resolved', 0, true, true),
      comment('late-open', 9, false, true),
      comment('bare', 3, false, false),
      comment('early-open', 1, false, true),
    ]);
    expect(ordered.map((c) => c.id)).toEqual(['early-open', 'bare', 'late-open', 'old-resolved']);
    expect([...pin_numbers(ordered)]).toEqual([['early-open', 1], ['late-open', 2], ['old-resolved', 3]]);
  });
});
