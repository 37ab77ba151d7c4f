import hljs from 'highlight.js/lib/core';
import bash from 'highlight.js/lib/languages/bash';
import c from 'highlight.js/lib/languages/c';
import cpp from 'highlight.js/lib/languages/cpp';
import css from 'highlight.js/lib/languages/css';
import dockerfile from 'highlight.js/lib/languages/dockerfile';
import go from 'highlight.js/lib/languages/go';
import ini from 'highlight.js/lib/languages/ini';
import java from 'highlight.js/lib/languages/java';
import javascript from 'highlight.js/lib/languages/javascript';
import json from 'highlight.js/lib/languages/json';
import markdown from 'highlight.js/lib/languages/markdown';
import python from 'highlight.js/lib/languages/python';
import rust from 'highlight.js/lib/languages/rust';
import sql from 'highlight.js/lib/languages/sql';
import typescript from 'highlight.js/lib/languages/typescript';
import xml from 'highlight.js/lib/languages/xml';
import yaml from 'highlight.js/lib/languages/yaml';

const GRAMMARS = { bash, c, cpp, css, dockerfile, go, ini, java, javascript, json, markdown, python, rust, sql, typescript, xml, yaml };
for (const [name, grammar] of Object.entries(GRAMMARS)) hljs.registerLanguage(name, grammar);

export const escape_html = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

const TAG = /<\/?span[^>]*>/g;

/** Splits coloured HTML at line breaks, closing the spans open at each break and opening them again after it. */
export function split_html_lines(html: string): string[] {
  const lines: string[] = [];
  const open: string[] = [];
  let line = '';
  let at = 0;
  const text = (chunk: string) => {
    const parts = chunk.split('\n');
    for (let i = 0; i < parts.length; i += 1) {
      if (i > 0) {
        lines.push(line + '</span>'.repeat(open.length));
        line = open.join('');
      }
      line += parts[i];
    }
  };
  for (let m = TAG.exec(html); m; m = TAG.exec(html)) {
    text(html.slice(at, m.index));
    if (m[0].startsWith('</')) open.pop();
    else open.push(m[0]);
    line += m[0];
    at = m.index + m[0].length;
  }
  text(html.slice(at));
  lines.push(line + '</span>'.repeat(open.length));
  return lines;
}

/** One HTML string per input line, coloured when the language is known; plain escaped text otherwise. */
export function highlight_lines(lines: readonly string[], language: string | null): string[] {
  const plain = () => lines.map(escape_html);
  if (!language) return plain();
  try {
    const html = hljs.highlight(lines.join('\n'), { language, ignoreIllegals: true }).value;
    const out = split_html_lines(html);
    return out.length === lines.length ? out : plain();
  } catch {
    return plain();
  }
}
