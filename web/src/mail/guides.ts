import type { PermissionSpec } from './permissions';

export interface MailGuide {
  label: string;
  credential: string;
  where: string;
  steps: string[];
  permissions: PermissionSpec[];
  command: string;
  help: string;
}

const MAIL_SCOPE = 'https://mail.google.com/ (the full mail scope)';
const ACCOUNT: PermissionSpec = { id: 'account', feature: 'Name the signed-in account', permission: 'openid and email', kind: 'read' };
const IMAP_FEATURE = 'Read the watched folders, flag and move what automations say (IMAP)';
const SMTP_FEATURE = 'Send replies and campaigns, each approved by you unless a rule allows it (SMTP)';

export const MAIL_GUIDES = {
  google: {
    label: 'Gmail or Google Workspace (Sign in with Google)',
    credential: 'Your own OAuth client (Desktop app); you sign in once and Vantrel keeps the refresh token',
    where: 'Google Cloud console › Google Auth Platform',
    steps: [
      'Create an app named “Vantrel” with your address as the support and contact email.',
      'Choose the audience External (Internal only for a single Workspace organisation) and publish the app: a testing app’s sign-ins end after 7 days.',
      'Under Data access add the full mail scope, https://mail.google.com/: Gmail’s IMAP and SMTP accept no narrower one.',
      'Under Clients create a client of type Desktop app and copy its id and secret.',
      'Add the mailbox with the command below, then sign in with the browser.',
      'Google warns that the app is unverified: for your own account continue anyway, and tick the box that lets it read, compose and send mail; without it mail cannot be read.',
      'In a Workspace organisation an admin may need to allow the app under API controls.',
    ],
    permissions: [
      ACCOUNT,
      { id: 'imap_read', feature: IMAP_FEATURE, permission: MAIL_SCOPE, kind: 'read' },
      { id: 'smtp_send', feature: SMTP_FEATURE, permission: MAIL_SCOPE, kind: 'write' },
    ],
    command: 'vantrel mailbox add <name> --provider gmail --address <address> --oauth google --client-id <id> --client-secret',
    help: 'Sign in again (vantrel mailbox login <name> --browser, or Sign in on Automations › Mailboxes) and tick the Gmail box on the consent page. If sign-ins end after 7 days, publish the app.',
  },
  microsoft: {
    label: 'Microsoft 365 or Outlook.com (Sign in with Microsoft)',
    credential: 'Your own app registration in Microsoft Entra (a public client, no secret)',
    where: 'Microsoft Entra admin center › App registrations',
    steps: [
      'Register an app named “Vantrel”. Accounts in any directory and personal accounts for Outlook.com or several companies; this directory only for one company, whose tenant id you then pass as --tenant.',
      'Add a redirect of type “Mobile and desktop applications” to http://localhost.',
      'Under Authentication allow public client flows: the sign-in with a code needs it.',
      'Under API permissions add the Microsoft Graph delegated permissions IMAP.AccessAsUser.All, SMTP.Send, offline_access, openid and email, and grant admin consent where asked.',
      'Copy the application (client) id, add the mailbox with the command below and sign in.',
      'For Microsoft 365 the mailbox needs IMAP and Authenticated SMTP switched on in the admin center.',
    ],
    permissions: [
      ACCOUNT,
      { id: 'offline', feature: 'Stay signed in (a refresh token)', permission: 'offline_access', kind: 'read' },
      { id: 'imap_read', feature: IMAP_FEATURE, permission: 'IMAP.AccessAsUser.All, and IMAP on for the mailbox', kind: 'read' },
      { id: 'smtp_send', feature: SMTP_FEATURE, permission: 'SMTP.Send, and Authenticated SMTP on for the mailbox', kind: 'write' },
    ],
    command: 'vantrel mailbox add <name> --provider outlook --address <address> --oauth microsoft --client-id <id>',
    help: 'Add the permission under the app registration’s API permissions, grant admin consent if asked, and sign in again. Sending also needs Authenticated SMTP on for the mailbox.',
  },
  password: {
    label: 'iCloud, Fastmail or any IMAP server (app-specific password)',
    credential: 'An app-specific password for mail only (never the account password)',
    where: 'iCloud: account.apple.com › Sign-In and Security; Fastmail: Settings › Privacy & Security; Gmail: Google Account › App passwords',
    steps: [
      'Make an app-specific password: at iCloud, at Fastmail (with mail access only) or at Gmail (with 2-Step Verification on).',
      'For another server, note its IMAP host (port 993, or 143 with STARTTLS) and SMTP host (465, or 587 with STARTTLS). Vantrel never connects without TLS.',
      'Add the mailbox with the command below: it asks for the password, logs in once and keeps it in the vault.',
    ],
    permissions: [
      { id: 'imap_read', feature: IMAP_FEATURE, permission: 'IMAP login with the app password', kind: 'read' },
      { id: 'smtp_send', feature: SMTP_FEATURE, permission: 'SMTP AUTH with the same password', kind: 'write' },
    ],
    command: 'vantrel mailbox add <name> --provider icloud --address <address>',
    help: 'Make a new app-specific password where you made the first, put it in the vault (vantrel secret set mail.<name>) and check again (vantrel mailbox check <name>).',
  },
} satisfies Record<string, MailGuide>;

export function guide_of(m: { auth: 'oauth' | 'password'; oauth: { provider: 'google' | 'microsoft' } | null }): MailGuide {
  return m.auth === 'oauth' && m.oauth ? MAIL_GUIDES[m.oauth.provider] : MAIL_GUIDES.password;
}

export const mailbox_help = (guide: MailGuide, name: string) => guide.help.replaceAll('<name>', name);

export const EXAMPLE_ENTRY = `[[automations]]
name = "invoices"
description = "File supplier invoices and thank the sender"
repo = "demo"

[automations.trigger]
type = "email"
mailbox = "work"
senders = ["billing@supplier.example", "@accounts.example"]

[[automations.conditions]]
subject_contains = "invoice"

[[automations.actions]]
type = "task"
prompt = "File this invoice: {{subject}}\\n{{body}}"

[[automations.actions]]
type = "reply"
text = "Thanks, it is on its way."
`;

export const PASTE_PLACEHOLDER = `From: Acme Billing <billing@acme.example>
To: you@example.com
Subject: Invoice 2026-014
Date: Mon, 5 Jan 2026 09:00:00 +0000

Please find the invoice attached.`;
