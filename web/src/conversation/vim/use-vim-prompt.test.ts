import { describe, expect, it } from 'vitest';
import { vim_key } from './use-vim-prompt';

const ev = (key: string, m: Partial<Record<'ctrlKey' | 'altKey' | 'metaKey', boolean>> = {}) => ({
  key, ctrlKey: false, altKey: false, metaKey: false, ...m,
});

describe('vim_key', () => {
  it.each([
    [ev('d'), { text: 'd' }],
    [ev('D'), { text: 'D' }],
    [ev('👍🏽'), { text: '👍🏽' }],
    [ev('Enter'), { text: '', enter: true }],
    [ev('Escape'), { text: '', escape: true }],
    [ev('Delete'), { text: '', backspace: true }],
    [ev('ArrowLeft'), { text: '', left: true }],
    [ev('F5'), { text: '' }],
    [ev('Dead'), { text: '' }],
    [ev('c', { ctrlKey: true }), { text: '', ctrl: true }],
    [ev('x', { altKey: true }), { text: '', meta: true }],
    [ev('v', { metaKey: true }), { text: '', meta: true }],
  ])('%j', (e, want) => {
    const got = vim_key(e);
    const set = Object.fromEntries(Object.entries(got).filter(([k, v]) => k === 'text' || v === true));
    expect(set).toEqual(want);
  });
});
