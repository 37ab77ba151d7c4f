import { describe, expect, it } from 'vitest';

import { claude_name_ok, claude_text, disk_text, meter_value, queue_summary, queue_text } from './guest-texts';

describe('guest texts', () => {
  it.each<[string, number, number, number]>([
    ['half used', 5, 10, 0.5],
    ['over quota is capped', 12, 10, 1],
    ['zero quota, one task started, is full', 1, 0, 1],
    ['zero quota, nothing used, is empty', 0, 0, 0],
  ])('meter: %s', (_n, used, quota, want) => {
    expect(meter_value(used, quota)).toBe(want);
  });

  it('writes the queue place, the disk caps and the Claude use', () => {
    const usage = { running: 0 } as Parameters<typeof queue_text>[0]['usage'];
    const queue = { position: null, estimatedStartAt: null, parkedUntil: null, reason: null };
    expect(queue_text({ queue, usage })).toBe('nothing waiting');
    expect(queue_text({ queue: { ...queue, position: 3 }, usage: { ...usage, running: 2 } })).toBe('#3 · 2 running');
    expect(disk_text({ repoMaxMb: null, diskMaxMb: null })).toBeNull();
    expect(disk_text({ repoMaxMb: null, diskMaxMb: 800 })).toBe('Disk: no cap per project, 800 MB in all');
    expect([claude_text('owner'), claude_text('own_login'), claude_text('none')]).toEqual([
      'Claude: your subscription',
      'Claude: their own subscription login',
      'Claude: off (local models only)',
    ]);
    expect(queue_summary({ guestWindowOpen: false, reason: 'You are using this computer', policyCeiling: { draftPrs: false, merges: false, deploys: false, autonomous: false } }))
      .toBe('Guest queue closed: You are using this computer. Guests may deliver nothing; merges and deploys stay yours.');
  });

  it.each([
    ['Sam', true],
    ['sam', false],
    ['SAM', false],
    [' Sam', false],
    ['Sa', false],
  ])('Claude sharing confirmed by “%s”: %s', (typed, ok) => {
    expect(claude_name_ok(typed, 'Sam')).toBe(ok);
  });
});
