// The texts of each approval kind's card, in table order:
// label, title (null: "Approval needed: " + label), approve, reject, confirm reject, reject question.
type Row = readonly [string, string | null, string, string, string, string];

const APPROVAL_ROWS: Readonly<Record<string, Row>> = {
  deliver_branch: ['Deliver branch', null, 'Approve', 'Reject…', 'Reject', 'What should it do instead?'],
  approve_plan: ['Plan', 'Plan approval needed', 'Approve the plan', 'Reject plan…', 'Reject plan', 'What should the plan change?'],
  merge_pr: ['Merge pull request', 'Merge approval needed', 'Merge', 'Don’t merge…', 'Leave it open', 'Why not merge it? The pull request stays open.'],
  post_review: ['Post review comments', 'Post this review?', 'Post', 'Don’t post…', 'Keep it here', 'Why not post it? The findings stay on the task.'],
  answer_question: ['Question', 'The agent has a question', 'Answer', 'Skip…', 'Go on without an answer', 'Anything it should know? It continues on its best judgment.'],
  send_email: ['Send email', 'Send this email?', 'Send', 'Don’t send…', 'Don’t send', 'Why not send it? Nothing goes out.'],
  farm_build: ['Build on the farm', 'Build this commit on the farm?', 'Build it', 'Don’t build…', 'Don’t build', 'Why not build it? Nothing runs on the farm.'],
  deploy: ['Deploy', 'Deploy?', 'Deploy', 'Don’t deploy…', 'Don’t deploy', 'Why not deploy it? Nothing changes in the environment.'],
  rollback: ['Roll back', 'Roll back?', 'Roll back', 'Don’t roll back…', 'Leave it as it is', 'Why not roll back? The failed version stays deployed.'],
  allow_auto_deploy: ['Allow automatic deploys', 'Allow automatic deploys?', 'Allow', 'Keep asking…', 'Keep asking', 'Why not? Each deploy keeps waiting for your approval.'],
  helpdesk_reply: ['Ticket reply', 'Send this reply to the customer?', 'Send', 'Don’t send…', 'Don’t send', 'Why not send it? Nothing goes out.'],
  copy_files: ['Copy files into the checkout', 'Copy these files into your checkout?', 'Copy', 'Don’t copy…', 'Don’t copy', 'Why not copy them? Your checkout stays as it is.'],
  web_access: ['Allow a website', 'Let this task read a website?', 'Always for this project', 'Deny…', 'Deny', 'Why not? The task goes on without the site.'],
  email_draft: ['Send drafted email', 'Send this email?', 'Send', 'Don’t send…', 'Don’t send', 'Why not send it? Nothing goes out.'],
  run_command: ['Allow an action in the sandbox', 'Let the task do this in its sandbox?', 'Allow', 'Don’t allow…', 'Don’t allow', 'Why not? The waiting agent is told, and does it another way.'],
  use_howto: ['Use a how-to', 'Use this how-to?', 'Use it', 'Not this time', 'Not this time', 'The chat goes on without it.'],
  merge_local: ['Merge locally', 'Merge into your local branch?', 'Merge locally', 'Don’t merge…', 'Keep the branch only', 'Why not merge it? The task’s branch stays in your repo.'],
  ads_change: ['Ad change', null, 'Approve', 'Reject…', 'Reject', 'What should it do instead?'],
  commerce_action: ['Payment, post or campaign', 'Allow this payment, post or campaign?', 'Allow', 'Don’t allow…', 'Don’t allow', 'Why not? Nothing is sent or changed.'],
  business_action: ['Business change', 'Apply this change?', 'Apply', 'Don’t apply…', 'Don’t apply', 'Why not apply it? Nothing changes.'],
  business_request: ['Business request', 'Grant this business request?', 'Grant', 'Don’t grant…', 'Don’t grant', 'Why not? Nothing is granted or spent.'],
  push_remote: ['Push to your remote', 'Push to your remote?', 'Push', 'Don’t push…', 'Don’t push', 'Why not push? The work stays on this machine.'],
  folder_access: ['Use a folder on this machine', 'Let this task use a folder on this machine?', 'Always for this project', 'Deny…', 'Deny', 'Why not? The task goes on without the folder.'],
  folder_write: ['Write changes into a folder', 'Write these changes into your folder?', 'Write', 'Don’t write…', 'Don’t write', 'Why not? Your folder stays as it is.'],
  install_packages: ['Install packages in the sandbox', 'Install these packages in the sandbox?', 'Allow for this project', 'Don’t…', 'Don’t install', 'Why not? The task goes on without them.'],
};

// A drafted email raised from a chat is only saved, never sent.
const CHAT_DRAFT_ROW: Row = ['Send drafted email', 'Save this email as a draft?', 'Save as draft', 'Don’t save…', 'Don’t save', 'Why not? Nothing is saved or sent.'];

export interface ApprovalTexts {
  label: string;
  title: string;
  approve: string;
  reject: string;
  confirmReject: string;
  rejectQuestion: string;
}

export function approval_kind_label(kind: string): string {
  return APPROVAL_ROWS[kind]?.[0] ?? kind;
}

export function approval_texts(kind: string, fromChat = false): ApprovalTexts {
  const general = APPROVAL_ROWS.deliver_branch as Row;
  const known = kind === 'email_draft' && fromChat ? CHAT_DRAFT_ROW : APPROVAL_ROWS[kind];
  const row: Row = known ?? [kind, null, ...(general.slice(2) as [string, string, string, string])];
  const [label, title, approve, reject, confirmReject, rejectQuestion] = row;
  return { label, title: title ?? `Approval needed: ${label}`, approve, reject, confirmReject, rejectQuestion };
}
