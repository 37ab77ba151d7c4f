import type { Endpoint } from '../../api/records/models';
import type { RolesNow } from '../../api/records/routing-models';
import { ref_kind, role_label } from '../../model/model-refs';
import { Badge, Card, ModelBadge, SeparatedName } from '../../ui';
import { CLAUDE_MODE_WORDS } from './model-texts';
import { ErrorLine } from '../../ui/error-line';

export function RolesTable({ roles, error, endpoints, presetLabel }: {
  roles: RolesNow | null;
  error: string | null;
  endpoints: readonly Endpoint[];
  presetLabel: string;
}) {
  const mode = roles?.claudeMode;
  return (
    <Card
      className="models-roles"
      title={
        <>
          Roles{' '}
          <span className="models-muted models-small">
            Preset {presetLabel}
            {mode && mode !== 'off' && ` · Claude ${CLAUDE_MODE_WORDS[mode] ?? mode}`}
          </span>
        </>
      }
    >
      {error && !roles && <ErrorLine error={`Could not load roles: ${error}`} className="models-error" />}
      {roles && (
        <div className="models-scroll">
          <table className="models-table">
            <thead>
              <tr>
                <th>Role</th>
                <th>Does it now</th>
                <th>Why</th>
                <th>If that fails</th>
                <th>Configured</th>
              </tr>
            </thead>
            <tbody>
              {roles.roles.map((r) => (
                <tr key={r.role}>
                  <th scope="row">{role_label(r.role)}</th>
                  <td>
                    {r.current ? (
                      <>
                        <ModelBadge kind={ref_kind(r.current.ref, endpoints, { kind: r.current.executor })} model={r.current.ref} />
                        {r.current.ref !== r.primary && <Badge tone="warning">fallback</Badge>}
                      </>
                    ) : (
                      <Badge tone="danger">no model available</Badge>
                    )}
                  </td>
                  <td>{r.why || 'as configured'}</td>
                  <td>
                    {r.fallback.length
                      ? r.fallback.map((f, i) => (
                          <span key={f}>
                            {i > 0 && ', '}
                            <code><SeparatedName name={f} /></code>
                          </span>
                        ))
                      : 'none'}
                  </td>
                  <td>
                    <code><SeparatedName name={r.primary} /></code> · effort {r.effort || 'default'}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Card>
  );
}
