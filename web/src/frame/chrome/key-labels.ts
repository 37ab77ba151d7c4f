import { current_platform_text, key_hint, platform_of, type Modifier } from '../../model/key-labels';

/** This browser's platform, chosen once. */
export const PLATFORM = platform_of(current_platform_text(typeof navigator === 'undefined' ? undefined : navigator));

export const hint = (modifiers: readonly Modifier[], key: string) => key_hint(modifiers, key, PLATFORM);
