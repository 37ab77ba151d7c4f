export { contrast_ratio, ensure_contrast, is_dark_colour, mix_colours, parse_hex_colour } from './colour';
export { avatar_tint, chat_colours, theme_colors, type ChatColours, type ColorToken, type ThemeColors } from './derive';
export {
  DEFAULT_PREFS,
  PET_ACCESSORIES,
  PET_SKINS,
  read_app_prefs,
  sanitize_pet_name,
  type AppPrefs,
  type Layout,
  type PetAccessory,
  type PetSkin,
} from './prefs';
export { ACCENTS, THEME_PRESETS, find_preset, type AccentId, type Appearance, type ThemePreset } from './presets';
export { ThemeProvider, useAppPrefs, useTheme, type ThemeValue } from './theme-provider';
export { build_tokens_sheet, token_name } from './tokens';
export { TokensStyle } from './tokens-style';
