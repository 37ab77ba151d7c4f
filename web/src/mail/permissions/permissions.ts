/** What a permission grants, as a service or mail guide lists it. */
export interface PermissionSpec {
  id: string;
  feature: string;
  permission: string;
  kind: 'read' | 'write';
  perResource?: boolean;
}

export type PermissionCheckState = 'yes' | 'some' | 'no' | 'unchecked' | 'unknown';

/** The outcome of one permission check, by spec id. */
export interface PermissionCheck {
  id: string;
  state: PermissionCheckState;
  detail: string;
}

export interface GrantedLine {
  id: string;
  text: string;
}

export interface MissingLine {
  id: string;
  feature: string;
  permission: string;
}

export interface PermissionGroups {
  can: GrantedLine[];
  cannot: MissingLine[];
  unchecked: MissingLine[];
  showHelp: boolean;
}

/**
 * Sorts checks into what the credential can do, what it lacks and what was not checked. A granted
 * check needs its spec to say anything; a missing or unchecked one falls back to its id so that the
 * user still sees that something is absent.
 */
export function permission_groups(specs: readonly PermissionSpec[], checks: readonly PermissionCheck[]): PermissionGroups {
  const byId = new Map(specs.map((s) => [s.id, s]));
  const groups: PermissionGroups = { can: [], cannot: [], unchecked: [], showHelp: false };
  for (const check of checks) {
    const spec = byId.get(check.id);
    if (check.state === 'yes' || check.state === 'some') {
      if (check.state === 'some') groups.showHelp = true;
      if (!spec) continue;
      groups.can.push({ id: check.id, text: `${spec.feature} (${spec.permission}, ${check.detail})` });
      continue;
    }
    const line = { id: check.id, feature: spec?.feature ?? check.id, permission: spec?.permission ?? check.id };
    if (check.state === 'no') {
      groups.showHelp = true;
      groups.cannot.push(line);
    } else {
      groups.unchecked.push(line);
    }
  }
  return groups;
}

export const can_heading = (noun: string) => `This ${noun} can`;
export const cannot_heading = (noun: string) => `This ${noun} can’t`;
export const unchecked_summary = (n: number) => `Not checked: changes (${n})`;
export const unchecked_note = (noun: string) =>
  `The test only reads. A change the ${noun} may not make is refused when you approve it, naming the permission to add.`;

export type ResourceNoun = 'zone' | 'ad account';

export interface PermissionRow {
  id: string;
  feature: string;
  /** The permission, then what qualifies it. */
  permission: string;
  note: string;
}

/** Rows of "Which permission each feature needs". */
export function permission_rows(specs: readonly PermissionSpec[], resource: ResourceNoun = 'zone'): PermissionRow[] {
  return specs.map((s) => {
    let note = '';
    if (s.perResource) note += ` (on each ${resource} it should reach)`;
    if (s.kind === 'write') note += ' (only to allow it; read-only is the default)';
    return { id: s.id, feature: s.feature, permission: s.permission, note };
  });
}
