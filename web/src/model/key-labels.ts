/** Modifier labels for key hints, chosen once by the platform. Pure: callers pass the platform text. */

export type Platform = 'mac' | 'other';
export type Modifier = 'command' | 'option' | 'shift';

const MAC_PATTERN = /Mac|iPhone|iPad/;

export function platform_of(platformText: string | null | undefined): Platform {
  return platformText && MAC_PATTERN.test(platformText) ? 'mac' : 'other';
}

const LABELS: Readonly<Record<Platform, Readonly<Record<Modifier, string>>>> = {
  mac: { command: '⌘', option: '⌥', shift: '⇧' },
  other: { command: 'Ctrl+', option: 'Alt+', shift: 'Shift+' },
};

export function modifier_label(modifier: Modifier, platform: Platform): string {
  return LABELS[platform][modifier];
}

export function command_label(platform: Platform): string {
  return LABELS[platform].command;
}

/** The labels in the order given, then the key: "Ctrl+Shift+." elsewhere, "⌘⇧." on a Mac. */
export function key_hint(modifiers: readonly Modifier[], key: string, platform: Platform): string {
  return modifiers.map((m) => LABELS[platform][m]).join('') + key;
}

/** The platform text of this browser, for callers above the model layer. */
export function current_platform_text(nav: { platform?: string; userAgent?: string } | undefined): string {
  if (!nav) return '';
  return nav.platform || nav.userAgent || '';
}
