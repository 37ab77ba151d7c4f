// The reply a prompt asking for a "long reply" streams: big enough to show
// how the page copes with a reply growing frame by frame.
export const LONG_REPLY_CHARS = 262_144;
export const LONG_REPLY_FRAMES = 200;

/** A reply of exactly 262,144 characters with every inline and block marker, for a prompt asking for a "long reply". */
export function longReply() {
  const sections = [];
  let length = 0;
  for (let i = 1; ; i++) {
    const section = [
      `## Part ${i}`, '',
      `Some **bold ${i}**, some *emphasis*, a \`code span\`, ~~struck~~ text and [a link](https://example.com/${i}).`, '',
      `- item ${i}.1 with **bold**`, `- item ${i}.2 with \`code\``, '', `1. first`, `2. second`, '',
      '| name | value |', '| --- | --- |', `| row ${i} | ${i * 7} |`, '',
      '```ts', `export const part${i} = ${i};`, '```', '', '> A quote with *emphasis*.', '', '',
    ].join('\n');
    if (length + section.length > LONG_REPLY_CHARS - 200) break;
    sections.push(section);
    length += section.length;
  }
  const tail = 'The end of the long reply. ';
  let text = sections.join('') + tail;
  text += 'z'.repeat(LONG_REPLY_CHARS - text.length);
  return text;
}
