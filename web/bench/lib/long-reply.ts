// The long reply the bench pages stream, and the figures they report of a run.

export const REPLY_CHARS = 262_144;
export const STEPS = 200;

/** Markdown parts (headings, inline marks, lists, a code block every fifth) up to REPLY_CHARS. */
export function reply_text(): string {
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < REPLY_CHARS; i += 1) {
    const add = [`## Part ${i}\n\nThis paragraph has **bold**, _emphasis_ and \`code\`, and a [link](https://example.com/${i}).\n\n`, `- item one of ${i}\n- item two with **more**\n\n`];
    if (i % 5 === 0) add.push('```ts\nconst x: number = 1; // a comment\nexport function f(a: string) { return a.length; }\n```\n\n');
    for (const a of add) length += a.length;
    parts.push(...add);
  }
  return parts.join('').slice(0, REPLY_CHARS);
}

export const stats = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))] ?? 0;
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1] ?? 0, total: xs.reduce((a, b) => a + b, 0) };
};
