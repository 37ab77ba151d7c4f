// Names from agents and other people are drawn in lists and titles. A bidirectional override
// makes "report\u202Egnp.exe" read as "reportexe.png", and other control and format characters
// draw as boxes or as nothing: each is shown as its escape instead, so what is seen is what is there.

// Joiners stay: scripts and emoji sequences need them.
const HIDDEN = /(?![\u200c\u200d])[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu;

function escape(char: string): string {
  const code = char.codePointAt(0)!;
  const hex = code.toString(16).toUpperCase();
  return code > 0xffff ? `\\u{${hex}}` : `\\u${hex.padStart(4, '0')}`;
}

/** The text with every control, format and line-separator character shown as an escape such as "\u202E". */
export function visible_text(text: string): string {
  return text.replace(HIDDEN, escape);
}
