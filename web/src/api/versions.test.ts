import { describe, expect, it } from 'vitest';
import { compare_versions, version_mismatch } from './versions';

describe('compare_versions', () => {
  it.each([
    ['v1.10.0', '1.9.9', 1],
    ['1.2', '1.2.0', 0],
    ['1.2.0-beta.1', '1.2.0', -1],
    ['1.2.0-alpha', '1.2.0-beta', -1],
    [' v2.0.0 ', '2.0.0', 0],
    ['1.x.3', '1.0.3', 0],
  ])('%s against %s is %i', (a, b, order) => {
    expect(compare_versions(a, b)).toBe(order);
    expect(compare_versions(b, a)).toBe(-order || 0);
  });
});

describe('version_mismatch', () => {
  it.each([
    ['1.0.0', '1.0.0'],
    ['', '1.0.0'],
    [undefined, '1.0.0'],
    ['1.0.0', null],
  ])('is nothing for %j and %j', (app, supervisor) => {
    expect(version_mismatch(app, supervisor)).toBeUndefined();
  });

  it('asks for a Supervisor restart when the app is newer', () => {
    expect(version_mismatch('1.3.0', '1.2.0')?.message).toBe(
      'The app is 1.3.0 but the Supervisor is 1.2.0. Restart the Supervisor (quit Vantrel and open it again, or stop "vantrel serve" and start it again) so both run the same release.',
    );
  });

  it('asks for an app update when the Supervisor is newer', () => {
    expect(version_mismatch('v1.2.0', '1.3.0')).toEqual({
      app: 'v1.2.0',
      supervisor: '1.3.0',
      message: 'The app is v1.2.0 but the Supervisor is 1.3.0, a newer release. Update the app so both run the same release.',
    });
  });
});
