import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { PermissionDisplay, PermissionTable } from './permission-display';
import { type PermissionCheck, permission_groups, permission_rows, type PermissionSpec } from './permissions';

const SPECS: PermissionSpec[] = [
  { id: 'zone_read', feature: 'Read DNS records', permission: 'Zone:Read', kind: 'read', perResource: true },
  { id: 'dns_write', feature: 'Change DNS records', permission: 'DNS:Edit', kind: 'write', perResource: true },
  { id: 'deploy', feature: 'Deploy sites', permission: 'Pages:Edit', kind: 'write' },
  { id: 'stats', feature: 'Read analytics', permission: 'Analytics:Read', kind: 'read' },
];

describe('permission groups', () => {
  it.each<[string, PermissionCheck[], { can: string[]; cannot: string[]; unchecked: string[]; help: boolean }]>([
    [
      'granted only',
      [{ id: 'zone_read', state: 'yes', detail: '2 zones' }],
      { can: ['Read DNS records (Zone:Read, 2 zones)'], cannot: [], unchecked: [], help: false },
    ],
    [
      'partly granted asks for help',
      [{ id: 'zone_read', state: 'some', detail: '1 of 3 zones' }],
      { can: ['Read DNS records (Zone:Read, 1 of 3 zones)'], cannot: [], unchecked: [], help: true },
    ],
    [
      'missing and unknown are listed by feature',
      [
        { id: 'dns_write', state: 'no', detail: '' },
        { id: 'deploy', state: 'unknown', detail: '' },
        { id: 'stats', state: 'unchecked', detail: '' },
      ],
      { can: [], cannot: ['Change DNS records'], unchecked: ['Deploy sites', 'Read analytics'], help: true },
    ],
    [
      'a granted check with no spec says nothing',
      [{ id: 'mystery', state: 'yes', detail: 'ok' }],
      { can: [], cannot: [], unchecked: [], help: false },
    ],
    [
      'a missing check with no spec still shows',
      [{ id: 'mystery', state: 'no', detail: '' }],
      { can: [], cannot: ['mystery'], unchecked: [], help: true },
    ],
  ])('%s', (_name, checks, want) => {
    const g = permission_groups(SPECS, checks);
    expect(g.can.map((l) => l.text)).toEqual(want.can);
    expect(g.cannot.map((l) => l.feature)).toEqual(want.cannot);
    expect(g.unchecked.map((l) => l.feature)).toEqual(want.unchecked);
    expect(g.showHelp).toBe(want.help);
  });
});

describe('permission rows', () => {
  it.each([
    ['zone' as const, ['', ' (on each zone it should reach)', ' (on each zone it should reach) (only to allow it; read-only is the default)']],
    ['ad account' as const, ['', ' (on each ad account it should reach)', ' (on each ad account it should reach) (only to allow it; read-only is the default)']],
  ])('qualifies per-resource and write permissions (%s)', (resource, [read, perResource, both]) => {
    const rows = permission_rows(SPECS, resource);
    expect(rows.map((r) => r.note)).toEqual([perResource, both, ' (only to allow it; read-only is the default)', read]);
  });
});

describe('PermissionDisplay', () => {
  it('shows each group under the noun, folds the unchecked ones and adds the help', () => {
    render(
      <PermissionDisplay
        permissions={SPECS}
        checks={[
          { id: 'zone_read', state: 'yes', detail: 'all zones' },
          { id: 'dns_write', state: 'no', detail: '' },
          { id: 'deploy', state: 'unknown', detail: '' },
        ]}
        help="Edit the token and test again."
        noun="token"
      />,
    );
    expect(screen.getByText('This token can')).toBeTruthy();
    expect(screen.getByText('Read DNS records (Zone:Read, all zones)')).toBeTruthy();
    const cannot = screen.getByText('This token can’t').parentElement!;
    expect(within(cannot).getByText('DNS:Edit').tagName).toBe('STRONG');
    const folded = screen.getByText('Not checked: changes (1)').closest('details')!;
    expect(folded.open).toBe(false);
    expect(within(folded).getByText(/A change the token may not make is refused/)).toBeTruthy();
    expect(within(folded).getByText('Pages:Edit').tagName).toBe('STRONG');
    expect(screen.getByText('Edit the token and test again.')).toBeTruthy();
  });

  it('keeps the help away while everything checked is granted', () => {
    render(
      <PermissionDisplay permissions={SPECS} checks={[{ id: 'stats', state: 'yes', detail: 'ok' }]} help="HELP" noun="key" />,
    );
    expect(screen.getByText('This key can')).toBeTruthy();
    expect(screen.queryByText('HELP')).toBeNull();
    expect(screen.queryByText(/can’t/)).toBeNull();
  });
});

describe('PermissionTable', () => {
  it('is folded under its title with one row per feature', () => {
    render(<PermissionTable permissions={SPECS} resource="ad account" />);
    const folded = screen.getByText('Which permission each feature needs').closest('details')!;
    expect(folded.open).toBe(false);
    const rows = within(folded).getAllByRole('row');
    expect(rows[0]!.textContent).toBe('To let Vantrel…Add');
    expect(rows[2]!.textContent).toBe(
      'Change DNS recordsDNS:Edit (on each ad account it should reach) (only to allow it; read-only is the default)',
    );
  });
});
