// Approvals of every kind waiting in the demo world, the bodies some cards
// load (a folder write's changes, a ticket reply), a task paused at its
// budget with its ledger, and seeded tasks that go on once nothing of theirs
// is pending any more.
import { newTask } from '../operations.mjs';
import { fail } from './fail.mjs';

const FOLDER = '~/Design/icons';
const FOLDER_DIFF = [
  '--- a/icons/index.ts',
  '+++ b/icons/index.ts',
  '@@ -1,3 +1,4 @@',
  " export { default as Home } from './home.svg';",
  "-export { default as Gear } from './gear.svg';",
  "+export { default as Settings } from './settings.svg';",
  "+export { default as Moon } from './moon.svg';",
  " export { default as User } from './user.svg';",
  '--- /dev/null',
  '+++ b/icons/moon.svg',
  '@@ -0,0 +1 @@',
  '+<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z"/></svg>',
  '',
].join('\n');

const SEVEN = ['Keep the old layout', 'Split by topic', 'Split by audience', 'One page per command', 'A single long page', 'Move it to the wiki', 'Drop the section']
  .map((o, i) => `${i + 1}. ${o}`)
  .join('\n');

const EMAIL = [
  'Tell the beta group that 1.4 is out',
  '',
  'From: releases@example.invalid',
  'To: beta@example.invalid, ana@example.invalid',
  'Cc: support@example.invalid',
  'Subject: Vantrel 1.4 is out',
  'Attached: release-notes.pdf',
  '',
  'Hello everyone,',
  '',
  'Version 1.4 is out today with the dark mode and faster checks. The notes are attached.',
  '',
  'Thanks for testing!',
].join('\n');

// [prompt, repo, state, reason, approvals: [action, risk, summary, fromChat?]]
const TASKS = [
  ['Migrate the test runner of the order service', 'api', 'blocked_on_user', 'Waiting for your answer', [
    ['answer_question', 'low', 'Which test runner should I move the order service to?\n\n1. Vitest (recommended: fastest, same API)\n2. Jest'],
  ]],
  ['Reorganise the handbook', 'docs', 'blocked_on_user', 'Waiting for your answer', [
    ['answer_question', 'low', `How should the command reference be laid out?\n\n${SEVEN}`],
  ]],
  ['Keep an audit log of refunds', 'api', 'blocked_on_user', 'Waiting for your answer', [
    ['answer_question', 'low', 'Where should the audit log live?\n\na) In the orders database\nb) In its own SQLite file\nc) In the log files only'],
  ]],
  ['Fix the login redirect loop', 'web', 'awaiting_approval', 'Waiting for your approval', [
    ['run_command', 'medium', 'Run "npm run e2e -- --grep login" in the sandbox'],
    ['web_access', 'low', 'Read https://developer.mozilla.org/en-US/docs/Web/HTTP/Redirections'],
  ]],
  ['Use the new icon set in the storefront', 'web', 'awaiting_approval', 'Waiting for your approval', [
    ['folder_access', 'medium', `Read ${FOLDER} (read only)`],
    ['install_packages', 'low', 'npm install svgo@3 --save-dev'],
    ['folder_write', 'medium', `Write 2 changed files into ${FOLDER}`],
  ]],
  ['Announce the 1.4 release to the beta group', '', 'awaiting_approval', 'Waiting for your approval', [
    ['send_email', 'medium', EMAIL],
  ]],
  ['Ship the dark mode', 'web', 'awaiting_approval', 'Waiting for your approval', [
    ['push_remote', 'medium', 'Push the branch vantrel/dark-mode to origin: git push origin vantrel/dark-mode'],
    ['merge_pr', 'low', 'Merge pull request #42 "Dark mode" into main'],
  ]],
  ['Add a CSV export to the orders page', 'api', 'awaiting_approval', 'Waiting for your approval', [
    ['approve_plan', 'low', 'Add an "Export CSV" button, stream the rows from /orders/export, and cover both with tests.'],
  ]],
  ['Roll out the api hotfix', 'api', 'awaiting_approval', 'Waiting for your approval', [
    ['deploy', 'high', 'Deploy api 1.4.2 to production (12 servers, no canary)'],
  ]],
  ['Release the storefront from the chat', '', 'awaiting_approval', 'Waiting for your approval', [
    ['use_howto', 'low', 'Use the how-to "Release the storefront": tag, build and deploy web', true],
    ['run_command', 'medium', 'Run "git tag v1.4.0" in the sandbox', true],
  ]],
];

const BUDGET_TASK = ['Profile the checkout page', 'web', 'Budget reached: $5.00 of $5.00 spent'];

function seed(world, kind) {
  const data = { budgets: {}, seeded: [] };
  if (kind !== 'demo') return data;
  const chatId = world.data.chats[0]?.id ?? null;
  for (const [prompt, repo, state, reason, approvals] of TASKS) {
    const task = world.addTask(newTask(world, { prompt, repo }));
    world.setState(task.id, state, reason);
    data.seeded.push(task.id);
    for (const [action, risk, summary, fromChat] of approvals) {
      world.putApproval({
        id: world.nextId('approval'), taskId: task.id, chatId: fromChat ? chatId : null, action, risk, summary,
        status: 'pending', reason: null, decidedBy: null, decidedAt: null, createdAt: world.now(),
      }, 'approval.requested');
    }
  }
  const [prompt, repo, reason] = BUDGET_TASK;
  const paused = world.addTask(newTask(world, { prompt, repo }));
  world.setState(paused.id, 'blocked_on_user', reason);
  data.budgets[paused.id] = { limitUsd: 5, extraUsd: 0, spentUsd: 5 };
  data.seeded.push(paused.id);
  return data;
}

// A task seeded as paused at its budget says so only in its reason; its ledger must tell the same.
/** A task paused at its budget with no stored budget: the one its reason names. */
export function reachedBudget(task) {
  const hit = /^Budget reached: \$(\d+(?:\.\d+)?) of \$(\d+(?:\.\d+)?)/.exec(task?.stateReason ?? '');
  return hit ? { limitUsd: Number(hit[2]), extraUsd: 0, spentUsd: Number(hit[1]) } : null;
}

function handlers({ world, data }) {
  const d = () => data('approvals');
  const approval = (id, action) => {
    const a = world.approval(id);
    if (!a) throw fail.missing('approval', id);
    if (a.action !== action) throw fail.conflict(`This approval is not a ${action} approval`);
    return a;
  };
  return {
    folderChanges: ({ params }) => {
      approval(params.id, 'folder_write');
      return {
        folder: FOLDER,
        changes: [
          { path: 'icons/index.ts', status: 'modified', bytes: 214 },
          { path: 'icons/moon.svg', status: 'added', bytes: 118 },
        ],
        diff: FOLDER_DIFF,
      };
    },
    getTicketReply: ({ params }) => {
      approval(params.id, 'helpdesk_reply');
      const desk = world.data.areas?.tickets;
      const message = desk?.messages.find((m) => m.reply?.approvalId === params.id);
      const ticket = message && desk.tickets.find((t) => t.id === message.ticketId);
      if (!ticket) throw fail.missing('ticket reply for approval', params.id);
      return { ticket, message };
    },
    // A seeded task goes on once none of its approvals waits any more.
    onDecided: (decided) => {
      const task = world.task(decided.taskId);
      if (!task || !d().seeded.includes(task.id) || world.data.runs[task.id]) return;
      if (world.data.approvals.some((a) => a.taskId === task.id && a.status === 'pending')) return;
      world.setState(task.id, 'in_progress', null);
    },
  };
}

export default { name: 'approvals', seed, handlers };
