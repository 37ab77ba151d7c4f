import { chat_colours, COLOR_TOKENS, theme_colors, type ChatColours } from './derive';
import { ACCENTS, DEFAULT_DARK_THEME, FALLBACK_LIGHT_THEME, THEME_PRESETS, preset_of_id } from './presets';

const SANS = '"Geist Sans", Geist, ui-sans-serif, system-ui, -apple-system, "Segoe UI", Roboto, sans-serif';
const MONO = '"Geist Mono", ui-monospace, "SF Mono", Menlo, Consolas, "Liberation Mono", monospace';

/** Tokens that are the same in every theme, by group. */
export const FIXED_TOKENS: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  space: { 0: '0', 1: '2px', 2: '4px', 3: '8px', 4: '12px', 5: '16px', 6: '24px', 7: '32px', 8: '48px' },
  radius: { sm: '6px', md: '8px', lg: '12px', xl: '16px', pill: '999px' },
  font: { sans: SANS, mono: MONO },
  size: { xs: '12px', sm: '13px', md: '14px', lg: '15px', xl: '18px', xxl: '22px' },
  weight: { normal: '400', medium: '500', bold: '600' },
  leading: { tight: '1.3', normal: '1.5', relaxed: '1.6' },
  motion: { fast: '80ms', normal: '120ms', easing: 'cubic-bezier(0.2, 0, 0, 1)' },
};

const kebab = (name: string) => name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);

/** "bgRaised" → "--v-bg-raised"; with a group, "--v-{group}-{name}". */
export function token_name(name: string, group?: string): string {
  return group === undefined ? `--v-${kebab(name)}` : `--v-${group}-${kebab(name)}`;
}

const line = (property: string, value: string) => `  ${property}: ${value};`;
const rule = (selector: string, body: string[]) => [`${selector} {`, ...body, '}'].join('\n');

function theme_declarations(themeId: string): string[] {
  const preset = preset_of_id(themeId);
  const colors = theme_colors(preset.id);
  const chat = chat_colours(preset.id);
  return [
    line('color-scheme', preset.appearance),
    ...COLOR_TOKENS.map((name) => line(token_name(name), colors[name])),
    ...(Object.keys(chat) as (keyof ChatColours)[]).map((name) => line(token_name(name, 'chat'), chat[name])),
  ];
}

function fixed_declarations(): string[] {
  return Object.entries(FIXED_TOKENS).flatMap(([group, values]) =>
    Object.entries(values).map(([name, value]) => line(token_name(name, group), value)),
  );
}

const STILL = [line('--v-motion-fast', '0ms'), line('--v-motion-normal', '0ms')];

/** The whole tokens sheet: defaults, every preset and the accent variants of each. */
export function build_tokens_sheet(): string {
  const rules = [
    rule(':root', [...fixed_declarations(), ...theme_declarations(DEFAULT_DARK_THEME)]),
    `@media (prefers-color-scheme: light) {\n${rule(':root:not([data-theme])', theme_declarations(FALLBACK_LIGHT_THEME))}\n}`,
  ];
  for (const preset of THEME_PRESETS) {
    rules.push(rule(`:root[data-theme='${preset.id}']`, theme_declarations(preset.id)));
    for (const accent of ACCENTS) {
      if (accent.id === 'ink') continue;
      const colors = theme_colors(preset.id, accent.id);
      rules.push(
        rule(`:root[data-theme='${preset.id}'][data-accent='${accent.id}']`, [
          line('--v-accent', colors.accent),
          line('--v-on-accent', colors.onAccent),
          line('--v-focus', colors.focus),
        ]),
      );
    }
  }
  rules.push(`@media (prefers-reduced-motion: reduce) {\n${rule(':root', STILL)}\n}`);
  rules.push(rule(":root[data-motion='off']", STILL));
  return rules.join('\n');
}

let sheet: string | null = null;

/** Computed on first use only. */
export function tokens_sheet(): string {
  sheet ??= build_tokens_sheet();
  return sheet;
}
