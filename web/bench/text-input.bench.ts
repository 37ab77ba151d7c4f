// Run by hand: cd web && npx vitest bench --run bench/text-input.bench.ts
// Compare each pair: the larger input is ten times the smaller, so a linear pass takes about ten
// times as long.
import { bench, describe } from 'vitest';
import { handle_key, initial_vim_state, type VimState } from '../src/conversation/vim/vim';
import { rank_paths } from '../src/model/text/fuzzy';
import { parse_diff } from '../src/model/text/diff';

function diff_of(files: number, linesPerFile: number): string {
  const out: string[] = [];
  for (let f = 0; f < files; f++) {
    out.push(`diff --git a/src/f${f}.ts b/src/f${f}.ts`, `--- a/src/f${f}.ts`, `+++ b/src/f${f}.ts`, `@@ -1,${linesPerFile} +1,${linesPerFile} @@`);
    for (let i = 0; i < linesPerFile; i++) out.push(i % 2 ? `-old ${i}` : `+new ${i}`, ` same ${i}`);
  }
  return out.join('\n');
}

const small = diff_of(100, 100);
const large = diff_of(1000, 100);
describe('parse_diff', () => {
  bench('20k lines', () => void parse_diff(small));
  bench('200k lines', () => void parse_diff(large));
});

const paths = (n: number) => Array.from({ length: n }, (_, i) => `packages/p${i % 37}/src/module_${i}/index-${i}.ts`);
const p1 = paths(2000);
const p10 = paths(20000);
describe('rank_paths', () => {
  bench('2k paths', () => void rank_paths(p1, 'pmodidx'));
  bench('20k paths', () => void rank_paths(p10, 'pmodidx'));
});

// "w" across a long prompt: each step moves between clusters of the same text.
const normal: VimState = { ...initial_vim_state(), mode: 'normal' };
const words = (n: number) => Array.from({ length: n }, (_, i) => `word${i} 👍🏽`).join(' ');
const w1 = words(1000);
const w10 = words(10000);
describe('vim 9999w', () => {
  bench('1k words', () => void handle_key({ value: w1, cursor: 0 }, { ...normal, pending: '9999' }, { text: 'w' }, { now: 0 }));
  bench('10k words', () => void handle_key({ value: w10, cursor: 0 }, { ...normal, pending: '9999' }, { text: 'w' }, { now: 0 }));
});
