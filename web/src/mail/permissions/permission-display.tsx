import {
  can_heading,
  cannot_heading,
  type PermissionCheck,
  permission_groups,
  permission_rows,
  type PermissionSpec,
  type ResourceNoun,
  unchecked_note,
  unchecked_summary,
} from './permissions';
import './permissions.css';

export interface PermissionDisplayProps {
  permissions: readonly PermissionSpec[];
  checks: readonly PermissionCheck[];
  help?: string | null;
  /** What holds the grants: "token", "key", "account", "sign-in", "password". */
  noun: string;
}

/** What a credential was found able to do, what it lacks and what the test could not tell. */
export function PermissionDisplay({ permissions, checks, help, noun }: PermissionDisplayProps) {
  const groups = permission_groups(permissions, checks);
  return (
    <div className="perm">
      {groups.can.length > 0 && (
        <div className="perm__group perm__group--can">
          <p className="perm__heading">{can_heading(noun)}</p>
          <ul>
            {groups.can.map((line) => (
              <li key={line.id}>{line.text}</li>
            ))}
          </ul>
        </div>
      )}
      {groups.cannot.length > 0 && (
        <div className="perm__group perm__group--cannot">
          <p className="perm__heading">{cannot_heading(noun)}</p>
          <ul>
            {groups.cannot.map((line) => (
              <li key={line.id}>
                {line.feature}: add <strong>{line.permission}</strong>
              </li>
            ))}
          </ul>
        </div>
      )}
      {groups.unchecked.length > 0 && (
        <details className="perm__group perm__group--unchecked">
          <summary>{unchecked_summary(groups.unchecked.length)}</summary>
          <p className="perm__note">{unchecked_note(noun)}</p>
          <ul>
            {groups.unchecked.map((line) => (
              <li key={line.id}>
                {line.feature}: needs <strong>{line.permission}</strong>
              </li>
            ))}
          </ul>
        </details>
      )}
      {groups.showHelp && help && <p className="perm__help">{help}</p>}
    </div>
  );
}

export interface PermissionTableProps {
  permissions: readonly PermissionSpec[];
  resource?: ResourceNoun;
}

/** Folded table of the permission each feature needs. */
export function PermissionTable({ permissions, resource = 'zone' }: PermissionTableProps) {
  if (permissions.length === 0) return null;
  return (
    <details className="perm-table">
      <summary>Which permission each feature needs</summary>
      <table>
        <thead>
          <tr>
            <th scope="col">To let Vantrel…</th>
            <th scope="col">Add</th>
          </tr>
        </thead>
        <tbody>
          {permission_rows(permissions, resource).map((row) => (
            <tr key={row.id}>
              <td>{row.feature}</td>
              <td>
                <code>{row.permission}</code>
                {row.note}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </details>
  );
}
