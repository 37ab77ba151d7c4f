import { config_file_path } from '../../desktop/supervisor';
import { useVantrelHome } from '../../desktop/use-vantrel-home';

const PAGES: readonly [string, string, string][] = [
  ['#/settings/endpoints', 'Local models', ': add, test and remove local or remote model servers.'],
  ['#/settings/git', 'Git hosts and repos', ': connect GitHub or GitLab, add and remove repos.'],
  ['#/settings/phone', 'Phone', ': pair a phone, revoke one.'],
  ['#/settings/extensions', 'Extensions, MCP and notifications', ': notifiers (Slack, Discord, Teams, ntfy), MCP servers and plugins.'],
  ['#/automations', 'Automations', ': mailboxes and email rules.'],
];

export function ElsewherePanel() {
  const home = useVantrelHome();
  const path = home ? config_file_path(home) : null;
  return (
    <div className="settings-stack">
      <section className="settings-stack" aria-label="Set up on their own pages">
        <h4 className="settings-panel__heading">Set up on their own pages</h4>
        <ul className="settings-panel__list">
          {PAGES.map(([href, label, rest]) => (
            <li key={href}>
              <a href={href}>{label}</a>
              <span className="settings-panel__muted">{rest}</span>
            </li>
          ))}
        </ul>
      </section>
      <section className="settings-stack" aria-label="Configured in config.toml">
        <h4 className="settings-panel__heading">Configured in config.toml</h4>
        <p className="settings-panel__muted">
          Trackers (Jira, Linear), deploy environments, schedules and anything else without a form here live in{' '}
          {path ? (
            <code>{path}</code>
          ) : (
            <>
              <code>config.toml</code> in your Vantrel home (<code>~/.vantrel</code>, or <code>$VANTREL_HOME</code>)
            </>
          )}
          . Their tokens go in the vault with <code>vantrel secret</code>. The pages above write to config.toml by adding text at the end (and comment out
          what they remove), keeping your comments; the settings forms save beside it in <code>settings.json</code>.
        </p>
      </section>
    </div>
  );
}
