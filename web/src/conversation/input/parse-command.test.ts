import { describe, expect, it } from 'vitest';
import { format_interval, parse_slash_command } from './parse-command';

describe('parse_slash_command', () => {
  it.each([
    ['fast', '', { name: 'fast', value: 'toggle' }],
    ['fast', 'maybe', { name: 'fast', value: 'toggle' }],
    ['fast', 'YES', { name: 'fast', value: true }],
    ['fast', '0', { name: 'fast', value: false }],
    ['permissions', '', { name: 'permissions' }],
    ['permissions', 'bypass', { name: 'bypass', value: 'ask' }],
    ['permissions', 'Bypass yes', { name: 'bypass', value: 'on' }],
    ['permissions', 'bypass OFF', { name: 'bypass', value: 'off' }],
    ['goal', '--check "npm test" all green', { name: 'goal', stop: false, condition: 'all green', check: 'npm test' }],
    ['goal', 'tests  pass --check=\'make  ci\'', { name: 'goal', stop: false, condition: 'tests pass', check: 'make  ci' }],
    ['goal', '--check "say \\"hi\\"" done', { name: 'goal', stop: false, condition: 'done', check: 'say "hi"' }],
    ['goal', '--check make', { name: 'goal', stop: false, condition: null, check: 'make' }],
    ['goal', '--check "" x', { name: 'goal', stop: false, condition: 'x', check: null }],
    ['goal', 'stop', { name: 'goal', stop: true }],
    ['goal', '', { name: 'goal', stop: false, condition: null, check: null }],
    ['loop', '', { name: 'loop', action: 'list' }],
    ['loop', 'OFF', { name: 'loop', action: 'stop' }],
    ['loop', '5m run the tests', { name: 'loop', action: 'add', prompt: 'run the tests', everySeconds: 300 }],
    ['loop', 'every 2h sync', { name: 'loop', action: 'add', prompt: 'sync', everySeconds: 7200 }],
    ['loop', 'sync every 1d', { name: 'loop', action: 'add', prompt: 'sync', everySeconds: 86400 }],
    ['loop', 'tidy up', { name: 'loop', action: 'add', prompt: 'tidy up', everySeconds: 600 }],
    ['loop', '30s ping', { name: 'loop', action: 'add', prompt: 'ping', everySeconds: 30 }],
    ['loop', '8d ping', { name: 'loop', action: 'add', prompt: 'ping', everySeconds: 691200 }],
    ['loop', '90 Minutes check', { name: 'loop', action: 'add', prompt: 'check', everySeconds: 5400 }],
    ['loop', '5m', { name: 'loop', action: 'add', prompt: '', everySeconds: 300 }],
    ['loop', '3 apples', { name: 'loop', action: 'add', prompt: '3 apples', everySeconds: 600 }],
    ['model', ' opus ', { name: 'model', model: 'opus' }],
    ['export', '', { name: 'export', file: null }],
    ['agents', 'x', { name: 'subagents' }],
    ['Cost', '', { name: 'cost' }],
    ['nope', '', null],
  ])('/%s %s', (name, args, want) => expect(parse_slash_command(name, args)).toEqual(want));

  it.each([
    [600, '10m'],
    [7200, '2h'],
    [90, '90s'],
    [86400 * 2, '2d'],
    [5400, '90m'],
  ])('shows %i s as %s', (s, want) => expect(format_interval(s)).toBe(want));
});
