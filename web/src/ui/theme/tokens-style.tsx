import { tokens_sheet } from './tokens';

/** The "--v-…" custom properties of every theme; the document attributes pick one. */
export function TokensStyle() {
  return <style id="vantrel-tokens">{tokens_sheet()}</style>;
}
