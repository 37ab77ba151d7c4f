import { describe, expect, it } from 'vitest';

import { theme_colors } from './derive';
import { build_tokens_sheet, token_name } from './tokens';

const sheet = build_tokens_sheet();
const block = (selector: string) => {
  const start = sheet.indexOf(`${selector} {\n`);
  return start < 0 ? '' : sheet.slice(start, sheet.indexOf('\n}', start) + 2);
};

describe('token_name', () => {
  it.each([
    ['bgRaised', undefined, '--v-bg-raised'],
    ['onAccent', undefined, '--v-on-accent'],
    ['series1', undefined, '--v-series1'],
    ['3', 'space', '--v-space-3'],
    ['pill', 'radius', '--v-radius-pill'],
    ['userBubble', 'chat', '--v-chat-user-bubble'],
  ])('%s (%s) is %s', (name, group, out) => {
    expect(token_name(name, group)).toBe(out);
  });
});

describe('build_tokens_sheet', () => {
  it('opens with the fixed tokens and the forest theme on :root', () => {
    const root = block(':root');
    expect(sheet.startsWith(':root {\n  --v-space-0: 0;\n')).toBe(true);
    expect(root).toContain('  --v-motion-easing: cubic-bezier(0.2, 0, 0, 1);');
    expect(root).toContain('  --v-font-mono: "Geist Mono", ui-monospace,');
    expect(root).toContain('  color-scheme: dark;');
    expect(root).toContain(`  --v-bg: ${theme_colors('forest').bg};`);
    expect(root).toContain('  --v-chat-user-bubble: #d9f2e3;');
  });

  it('falls back to cloud for a light system when no theme is set', () => {
    expect(sheet).toContain(
      `@media (prefers-color-scheme: light) {\n:root:not([data-theme]) {\n  color-scheme: light;\n  --v-bg: ${theme_colors('cloud').bg};`,
    );
  });

  it('gives every preset a rule and each non-ink accent only its three tokens', () => {
    expect(sheet.match(/^:root\[data-theme='[a-z]+'\] \{$/gm)).toHaveLength(10);
    expect(sheet.match(/\]\[data-accent='[a-z]+'\] \{$/gm)).toHaveLength(50);
    const light = theme_colors('light', 'blue');
    expect(block(":root[data-theme='light'][data-accent='blue']")).toBe(
      `:root[data-theme='light'][data-accent='blue'] {\n  --v-accent: ${light.accent};\n  --v-on-accent: #ffffff;\n  --v-focus: ${light.accent};\n}`,
    );
    expect(sheet).not.toContain("[data-accent='ink']");
  });

  it('stills motion for the system preference and for data-motion off', () => {
    expect(sheet).toContain('@media (prefers-reduced-motion: reduce) {\n:root {\n  --v-motion-fast: 0ms;\n  --v-motion-normal: 0ms;\n}\n}');
    expect(block(":root[data-motion='off']")).toContain('--v-motion-normal: 0ms;');
  });
});
