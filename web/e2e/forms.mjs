// Browser test of forms given bad input, against the stand-in's demo world in
// Debian's Chromium: one table per family of forms (settings, business,
// content, tickets, guests, automations, models and endpoints). Each row types a bad value, waits for the
// refusal beside the field, checks the submit is off and the typed value
// kept, puts the field back, and at the end reads the stand-in back to see
// that nothing was stored.
//
//   node e2e/forms.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check, check_standin_log } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { clear: true });
}

// Above this a value is set in the page and announced as one input, as a paste
// does: typing or filling 10 MB through the driver takes minutes.
const SET_DIRECTLY = 100_000;

/** Sets a field's value as a paste would: the native setter, then one input event. */
async function paste_into(field, text) {
  await field.evaluate((el, value) => {
    const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

/** Whether the field still holds the text (a huge one is compared in the page). */
async function holds(field, text) {
  if (text.length <= SET_DIRECTLY) return (await field.inputValue()) === text;
  return field.evaluate((el, [n, head, tail]) => el.value.length === n && el.value.startsWith(head) && el.value.endsWith(tail), [text.length, text.slice(0, 64), text.slice(-64)]);
}

/** Replaces a field's text by typing, as a user would. */
async function retype(field, text) {
  if (text.length > SET_DIRECTLY) return paste_into(field, text);
  // a date and time field takes its value whole, and so does a text too long to type
  if ((await field.getAttribute('type')) === 'datetime-local' || text.length > 2_000) return field.fill(text);
  await field.fill('');
  if (text !== '') await field.pressSequentially(text, { delay: 5 });
}

/**
 * One family's table: each row is [what, the field (from the open form), the
 * bad text, the refusal seen, and optionally the button it turns off when that
 * is not the form's submit, or null when the field has none]. `open` shows the form and gives
 * { form, submit, prepare? }; `stored` reads what the stand-in holds, which
 * must be the same after every row. With `kept: false` the refused text never
 * enters the field, which keeps what it held.
 */
async function refuse_all(page, standin, { open, stored, rows, shot, shots, kept = true }) {
  const before = JSON.stringify(await stored(standin));
  const { form, submit, prepare } = await open(page);
  for (const [what, field_of, text, refusal, button = submit] of rows) {
    await prepare?.(form);
    const field = field_of(form);
    const original = await field.inputValue();
    await retype(field, text);
    await form.getByText(refusal, { exact: true }).waitFor(T);
    if (button) check(await button(form).isDisabled(), `${what}: the submit stays on beside "${refusal}"`);
    if (kept) check(await holds(field, text), `${what}: the typed text was not kept`);
    else check(await holds(field, original), `${what}: the field lost what it held before the refused text`);
    check((await field.getAttribute('aria-invalid')) === 'true', `${what}: the field is not marked invalid`);
    if (shot === what) await form.screenshot({ path: join(shots, `refused-${what.replace(/\W+/g, '-')}.png`) });
    // nor does Enter in a one-line field send it, nor leaving a field that sends on blur
    if ((await field.evaluate((el) => el.tagName)) === 'INPUT') await field.press('Enter');
    await field.blur();
    await retype(field, original);
  }
  check(JSON.stringify(await stored(standin)) === before, 'a refused form stored something');
}

/** The new-ticket form filled in right, so that each row has one field wrong. */
async function open_new_ticket(p) {
  const form = p.getByRole('form', { name: 'New ticket' });
  await form.getByLabel('Requester’s email').fill('ana@example.com');
  await form.getByLabel('Subject').fill('Refund');
  await form.getByLabel('What they asked').fill('Where is my refund?');
  return { form, submit: (f) => f.getByRole('button', { name: 'Open ticket' }) };
}

const CASES = [
  ['settings: the phone address and the budgets refuse what the engine would not use', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/settings/phone');
    await refuse_all(page, standin, {
      shots,
      shot: 'a script as the phone address',
      stored: (s) => s.api('GET', '/relay'),
      open: async (p) => {
        const form = p.locator('#settings-phone').getByRole('group', { name: 'How your phone reaches this machine' });
        await form.getByRole('radio', { name: /^This machine, through my Cloudflare tunnel/ }).check();
        return { form, submit: (f) => f.getByRole('button', { name: 'Save' }) };
      },
      rows: [
        ['a script as the phone address', (f) => f.getByLabel('Address phones use'), 'javascript:alert(1)', 'Enter an http or https address.'],
        ['a file as the phone address', (f) => f.getByLabel('Address phones use'), 'file:///etc/passwd', 'Enter an http or https address.'],
        ['an address without a scheme', (f) => f.getByLabel('Address phones use'), 'phone.example.com', 'Enter an http or https address.'],
      ],
    });

    await openApp(page, server, '#/settings/approvals');
    const budget = '⚠ Enter an amount in dollars, like 2.50, or leave it empty for no limit.';
    await refuse_all(page, standin, {
      shots,
      stored: (s) => s.api('GET', '/settings'),
      open: async (p) => {
        const form = p.locator('form').filter({ has: p.getByLabel('Per task', { exact: true }) });
        await form.waitFor(T);
        return { form, submit: (f) => f.getByRole('button', { name: /^Save/ }) };
      },
      rows: [
        ['a fraction of a cent', (f) => f.getByLabel('Per task', { exact: true }), '2.505', budget],
        ['more than a number holds exactly', (f) => f.getByLabel('Per task', { exact: true }), '99999999999999999999', budget],
        ['a comma for a point', (f) => f.getByLabel('Per day', { exact: true }), '2,50', budget],
      ],
    });
    check_standin_log(standin);
  }],

  ['business: the ads policy and a payments account refuse nonsense', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/ads');
    await page.getByRole('button', { name: 'Caps & rules' }).first().click();
    await refuse_all(page, standin, {
      shots,
      shot: 'a monthly cap under the daily cap',
      stored: async (s) => (await s.api('GET', '/ads')).projects.map((p) => p.policy),
      open: async (p) => ({ form: p.getByRole('form', { name: 'Caps & rules' }), submit: (f) => f.getByRole('button', { name: 'Save policy' }) }),
      rows: [
        ['a monthly cap under the daily cap', (f) => f.getByLabel('Monthly cap'), '1', 'The monthly cap can’t be under the daily cap.'],
        ['a change of 900 %', (f) => f.getByLabel('Largest change per day (±%)'), '900', 'The largest change per day goes up to 100%.'],
        ['a script as the schedule', (f) => f.getByLabel('Optimizer schedule (cron)'), 'javascript:alert(1)', 'Enter a cron schedule, like 0 6 * * *, or leave it empty.'],
        ['a number for the currency', (f) => f.getByLabel('Currency'), '1,5', 'Enter the currency as three letters, like USD.'],
      ],
    });

    await openApp(page, server, '#/business-setup');
    const name_rule = 'Use lowercase letters, digits, "-" and "_", starting with a letter or digit.';
    await refuse_all(page, standin, {
      shots,
      shot: 'a name with a blank and a mark',
      stored: async (s) => (await s.api('GET', '/business/connections')).connections.map((c) => c.id),
      open: async (p) => {
        const form = p.getByRole('region', { name: 'Stripe or Paddle' }).getByRole('form', { name: 'Payments account' });
        await form.getByLabel('Restricted key').pressSequentially('rk_live_demo_key_123', { delay: 5 });
        return { form, submit: (f) => f.getByRole('button', { name: 'Connect and test' }) };
      },
      rows: [
        ['a name with a blank and a mark', (f) => f.getByLabel('Name'), 'My Shop!', name_rule],
        ['an emoji for a name', (f) => f.getByLabel('Name'), '🦊', name_rule],
        ['a number for the currency', (f) => f.getByLabel('Currency (optional)'), '1,5', 'Enter the currency as three letters, like USD.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['content: a post and a campaign refuse a text too long, a time gone and a strange mailbox', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/content');
    const actions = async (s) => (await s.api('GET', '/commerce/actions')).actions.map((a) => a.id);
    await refuse_all(page, standin, {
      shots,
      shot: '301 characters for a 300 account',
      stored: actions,
      open: async (p) => {
        const form = p.locator('section.v-card').filter({ has: p.getByRole('heading', { name: 'New post', exact: true }) }).locator('form');
        await form.getByRole('checkbox', { name: /^brand/ }).check();
        return {
          form,
          submit: (f) => f.getByRole('button', { name: /^(Post|Schedule)$/ }),
          prepare: async (f) => {
            if ((await f.locator('textarea').inputValue()) === '') await f.locator('textarea').fill('Spring is here');
          },
        };
      },
      rows: [
        ['301 characters for a 300 account', (f) => f.locator('textarea'), 'x'.repeat(301), 'Too long for brand (300): 301 characters.'],
        ['a post in 2020', (f) => f.getByLabel('When (empty = once approved)'), '2020-05-01T09:00', 'Pick a time that hasn’t passed.'],
      ],
    });
    await refuse_all(page, standin, {
      shots,
      shot: 'a script for a mailbox',
      stored: actions,
      open: async (p) => {
        const form = p.locator('section.v-card').filter({ has: p.getByRole('heading', { name: 'New campaign', exact: true }) }).locator('form');
        await form.getByLabel('Name').fill('Winter letter');
        await form.getByLabel('List').selectOption({ index: 1 });
        await form.getByLabel('Subject').fill('Winter');
        await form.getByLabel('Text (an unsubscribe line is added)').fill('Hello');
        await form.getByLabel('From mailbox').fill('shop');
        return { form, submit: (f) => f.getByRole('button', { name: 'Ask to send' }) };
      },
      rows: [
        ['a script for a mailbox', (f) => f.getByLabel('From mailbox'), 'javascript:alert(1)', 'Use a mailbox name from [[mailboxes]]: letters, digits, ".", "_" and "-".'],
        ['a subject of 301 characters', (f) => f.getByLabel('Subject'), 's'.repeat(301), 'The subject is 1 character over the limit of 300.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['tickets: a new ticket, its tags and its composer refuse what the desk would not take', async ({ page, server, standin, shots }) => {
    const tickets = async (s) => (await s.api('GET', '/tickets?status=all')).tickets.map((t) => [t.id, t.tags, t.messageCount]);
    await openApp(page, server, '#/tickets');
    await page.getByRole('button', { name: 'New ticket' }).click();
    await refuse_all(page, standin, {
      shots,
      shot: 'an address without a domain',
      stored: tickets,
      open: open_new_ticket,
      rows: [
        ['an address without a domain', (f) => f.getByLabel('Requester’s email'), 'ana@', 'Enter an e-mail address, like ana@example.com.'],
        ['a name of 201 characters', (f) => f.getByLabel('Their name'), 'n'.repeat(201), 'The name is 1 character over the limit of 200.'],
        ['a question of 50,001 characters', (f) => f.getByLabel('What they asked'), 'q'.repeat(50_001), 'The text is 1 character over the limit of 50,000.'],
      ],
    });

    await openApp(page, server, '#/tickets/ticket-1002');
    const tag_rule = (tag) => `“${tag}” is not a tag: use letters, digits, "-" and "_", up to 40.`;
    await refuse_all(page, standin, {
      shots,
      shot: 'a tag with a blank',
      stored: tickets,
      open: async (p) => {
        await p.getByRole('heading', { name: /#1002/ }).waitFor(T);
        return { form: p.locator('.screen-page'), submit: (f) => f.getByRole('button', { name: 'Draft a reply' }) };
      },
      rows: [
        // tags go when the field is left, so there is no button to turn off
        ['a tag with a blank', (f) => f.getByLabel('Tags'), 'late delivery', tag_rule('late delivery'), null],
        ['a tag with a slash', (f) => f.getByLabel('Tags'), 'billing, a/b', tag_rule('a/b'), null],
      ],
    });
    const texts = async (s) => (await s.api('GET', '/tickets/ticket-1002')).messages.map((m) => [m.id, m.text]);
    await refuse_all(page, standin, {
      shots,
      shot: 'a waiting reply emptied',
      stored: texts,
      open: async (p) => ({ form: p.getByRole('region', { name: 'Reply to approve' }), submit: (f) => f.getByRole('button', { name: /^(Approve|Save) and send$/ }) }),
      rows: [
        ['a waiting reply emptied', (f) => f.getByLabel('The email’s text (edit it before sending)'), '   ', 'Fill in the reply’s text.'],
        ['a waiting reply of 50,001 characters', (f) => f.getByLabel('The email’s text (edit it before sending)'), 'r'.repeat(50_001), 'The reply is 1 character over the limit of 50,000.', (f) => f.getByRole('button', { name: 'Save changes' })],
      ],
    });

    await openApp(page, server, '#/tickets/ticket-1001');
    await refuse_all(page, standin, {
      shots,
      shot: 'instructions of 4,001 characters',
      stored: tickets,
      open: async (p) => ({ form: p.getByRole('region', { name: 'Answer' }), submit: (f) => f.getByRole('button', { name: 'Draft a reply' }) }),
      rows: [
        ['instructions of 4,001 characters', (f) => f.locator('textarea'), 'i'.repeat(4_001), 'Instructions go up to 4,000 characters; send a longer text with Use my text.'],
        ['a reply of 50,001 characters', (f) => f.locator('textarea'), 'r'.repeat(50_001), 'The reply is 1 character over the limit of 50,000.', (f) => f.getByRole('button', { name: 'Use my text' })],
      ],
    });
    check_standin_log(standin);
  }],

  ['tickets: a subject of one 320-character word stays inside a 1024 px window', async ({ page, server, standin, shots }) => {
    const word = 'Refund'.padEnd(320, 'x');
    const { ticket } = await standin.api('POST', '/tickets', { desk: 'support', email: 'ana@example.com', subject: word, text: word });
    await page.setViewportSize({ width: 1024, height: 700 });
    const fits = async (where, ...names) => {
      const wide = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      check(wide <= 0, `${where}: the page is ${wide} px wider than the window`);
      for (const name of names) {
        const box = await page.getByRole(name[0], { name: name[1], exact: true }).first().boundingBox();
        check(box !== null && box.x >= 0 && box.x + box.width <= 1024, `${where}: "${name[1]}" is off screen`);
      }
    };
    await openApp(page, server, '#/tickets');
    await page.getByRole('button', { name: new RegExp(`^#${ticket.number} `) }).waitFor(T);
    await fits('the list', ['button', 'New ticket']);
    await page.screenshot({ path: join(shots, 'long-subject-list.png') });
    await openApp(page, server, `#/tickets/${ticket.id}`);
    await page.getByRole('region', { name: 'Answer' }).waitFor(T);
    await fits('the ticket', ['region', 'Answer'], ['button', 'Draft a reply']);
    await page.screenshot({ path: join(shots, 'long-subject-ticket.png') });
    check_standin_log(standin);
  }],

  ['long words: endpoint, guest, mailbox and automation names and addresses wrap or clip at 1280 and 1024 px', async ({ page, server, standin, shots }) => {
    const host = `h${'o'.repeat(300)}st.example.invalid`;
    const name = 'e'.padEnd(64, 'x');
    const word = 'W'.padEnd(320, 'w');
    await standin.api('POST', '/endpoints', { name, url: `http://${host}/v1`, models: [] });
    await standin.api('POST', '/guests', { name: 'g'.padEnd(64, 'x') });
    // mailboxes and automations are what config.toml holds: names of 64, the rest one long word
    const mailbox = 'm'.padEnd(64, 'x');
    const automation = 'a'.padEnd(64, 'x');
    await standin.control('POST', '/seed', {
      mailboxes: [{ name: mailbox, address: `${word}@example.invalid`, imapHost: host, smtpHost: host, automations: [automation],
        folders: [{ folder: word, connected: true, idle: false, lastCheckAt: null, error: null }] }],
      automations: [{ name: automation, description: word, conditions: [`subject contains "${word}"`],
        actions: [{ type: 'task', summary: `start a task about ${word}`, send: null }],
        trigger: { mailbox, folders: [word], senders: [`${word}@example.invalid`] } }],
    });
    const routes = ['#/models', '#/settings/models', '#/guests', '#/activity', '#/routing', '#/usage', '#/automations', `#/automations/${automation}`];
    // what a screen shows of the seeded names once it has read them, waited for before it is looked at
    const shown = { '#/models': name, '#/settings/models': name, '#/guests': 'g'.padEnd(64, 'x'), '#/automations': automation, [`#/automations/${automation}`]: word };
    const faults = [];
    for (const width of [1280, 1024]) {
      await page.setViewportSize({ width, height: 760 });
      for (const route of routes) {
        await openApp(page, server, route);
        await page.locator('main').first().waitFor(T);
        if (shown[route]) await page.locator('main').getByText(shown[route]).first().waitFor(T);
        await page.waitForTimeout(1_500);
        const found = await page.evaluate(() => {
          const out = [];
          const wide = document.documentElement.scrollWidth - window.innerWidth;
          if (wide > 0) out.push(`the page is ${wide} px wider than the window`);
          const main = document.querySelector('main');
          if (main && main.scrollWidth - main.clientWidth > 1) out.push(`the main column scrolls sideways by ${main.scrollWidth - main.clientWidth} px`);
          // inside a box made to scroll sideways (a wide table's) a user can reach it; past the edge of the
          // screen's own scroller (it scrolls up and down) it is cut off
          // (a screen's own scroller is most of the main column's height, whether or not it scrolls yet)
          const tall = (main?.clientHeight ?? window.innerHeight) * 0.8;
          const held = (el) => {
            for (let e = el.parentElement; e && e.tagName !== 'MAIN'; e = e.parentElement) {
              const sideways = ['auto', 'scroll'].includes(getComputedStyle(e).overflowX) && e.scrollHeight <= e.clientHeight + 1 && e.clientHeight < tall;
              if (sideways && e.getBoundingClientRect().right <= window.innerWidth + 1) return true;
            }
            return false;
          };
          for (const el of document.querySelectorAll('main *')) {
            const own = [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
            if (!own && !el.matches('button, a[href], input, select, textarea')) continue;
            const r = el.getBoundingClientRect();
            // nothing drawn, or drawn for screen readers only
            if (r.width <= 1 || r.height <= 1) continue;
            const text = `"${(el.textContent || el.getAttribute('aria-label') || el.tagName).trim().slice(0, 40)}"`;
            // a text wider than its own box spills over what is beside it, or is cut with nothing to read it whole
            const style = getComputedStyle(el);
            const own_box = style.display !== 'inline' && el.clientWidth > 0 && !el.matches('input, select, textarea');
            const spill = own_box ? el.scrollWidth - el.clientWidth : 0;
            if (spill > 1 && style.overflowX === 'visible' && !held(el)) out.push(`${text} spills ${spill} px out of its box`);
            if (spill > 1 && style.overflowX !== 'visible' && !el.closest('[title]') && !['auto', 'scroll'].includes(style.overflowX)) out.push(`${text} is cut without a title`);
            if (r.right <= window.innerWidth + 1 || held(el)) continue;
            out.push(`${text} ends at ${Math.round(r.right)} px`);
          }
          return out.slice(0, 5);
        });
        const where = `${route} at ${width} px`;
        if (found.length > 0) await page.screenshot({ path: join(shots, `long-words-${route.replace(/\W+/g, '-')}-${width}.png`) });
        if (found.length > 0) faults.push(`${where}: ${found.join('; ')}`);
      }
    }
    check(faults.length === 0, faults.join('\n'));
    check_standin_log(standin);
  }],

  ['guests: an invite refuses a name over 64 characters and keeps it', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/guests');
    await page.getByRole('button', { name: 'Invite a friend' }).first().click();
    await refuse_all(page, standin, {
      shots,
      shot: 'a name of 65 characters',
      stored: async (s) => (await s.api('GET', '/guests')).guests.map((g) => g.id),
      open: async (p) => ({ form: p.getByRole('alertdialog', { name: 'Invite a friend' }), submit: (f) => f.getByRole('button', { name: 'Make the invite' }) }),
      rows: [
        ['a name of 65 characters', (f) => f.getByLabel('Their name'), 'g'.repeat(65), 'The name is 1 character over the limit of 64.'],
        ['65 flags', (f) => f.getByLabel('Their name'), '🇩🇪'.repeat(65), 'The name is 1 character over the limit of 64.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['automations: a pasted email over 10 MB and a sign-in address not its own are refused', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/automations/invoices');
    await page.getByRole('button', { name: 'Test' }).click();
    await page.getByLabel('A pasted email').check();
    const email = 'From: ops@suppliers.example.invalid\nSubject: invoice\n\n';
    await refuse_all(page, standin, {
      shots,
      shot: 'an email of 10 MB and a byte',
      kept: false,
      stored: async (s) => (await s.api('GET', '/automations/runs')).runs?.length ?? null,
      open: async (p) => ({
        form: p.getByRole('region', { name: 'Test' }),
        submit: (f) => f.getByRole('button', { name: 'Run the test' }),
        // a short email first, so that each refusal is new and the field has something to keep
        prepare: async (f) => {
          await f.getByLabel(/The raw email, headers included/).fill(email);
          await f.getByText('That email is larger than 10 MB.', { exact: true }).waitFor({ ...T, state: 'detached' });
        },
      }),
      rows: [
        ['an email of 10 MB and a byte', (f) => f.getByLabel(/The raw email, headers included/), email + 'x'.repeat(10_485_761 - email.length), 'That email is larger than 10 MB.'],
        ['an email of 10 MB in two-byte letters', (f) => f.getByLabel(/The raw email, headers included/), email + 'é'.repeat(Math.ceil((10_485_761 - email.length) / 2)), 'That email is larger than 10 MB.'],
      ],
    });

    await openApp(page, server, '#/automations');
    await refuse_all(page, standin, {
      shots,
      shot: 'a script for the address',
      stored: async (s) => (await s.api('GET', '/mailboxes')).mailboxes.map((m) => [m.name, m.connected]),
      open: async (p) => {
        const form = p.locator('.auto-signin[data-mailbox="owner"]');
        await form.getByRole('button', { name: 'Sign in with Google' }).click();
        return { form, submit: (f) => f.getByRole('button', { name: 'Finish' }) };
      },
      rows: [
        ['a script for the address', (f) => f.getByLabel('If the browser ends on a page that cannot be reached, paste its address'), 'javascript:alert(1)', 'Enter an http or https address.'],
        ['another sign-in\'s address', (f) => f.getByLabel('If the browser ends on a page that cannot be reached, paste its address'), 'http://127.0.0.1:8123/?code=1&state=someone-else', 'That address belongs to another sign-in; start again.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['models: an endpoint name with a blank says why it cannot be added', async ({ page, server, standin, shots }) => {
    await page.goto(`${server.origin}/#/models`, { waitUntil: 'load' });
    await page.getByRole('heading', { name: 'Models & routing' }).waitFor(T);
    await page.getByRole('button', { name: 'Add a model' }).click();
    await page.getByRole('radio', { name: /127\.0\.0\.1:11435/ }).check();
    await refuse_all(page, standin, {
      shots,
      shot: 'a name with a blank',
      stored: async (s) => (await s.api('GET', '/endpoints')).endpoints.map((e) => e.name),
      open: async (p) => ({
        form: p.locator('form').filter({ has: p.getByRole('button', { name: 'Add endpoint' }) }),
        submit: (f) => f.getByRole('button', { name: 'Add endpoint' }),
      }),
      rows: [
        ['a name with a blank', (f) => f.getByLabel('Name'), 'my server', 'Use only letters, digits, ".", "_" and "-": no spaces.'],
        ['a name with a slash', (f) => f.getByLabel('Name'), 'a/b', 'Use only letters, digits, ".", "_" and "-": no spaces.'],
        ['an empty name', (f) => f.getByLabel('Name'), '', 'Fill in the name.'],
      ],
    });
    await refuse_all(page, standin, {
      shots,
      shot: 'a file address for a server',
      stored: async (s) => (await s.api('GET', '/endpoints')).endpoints.map((e) => e.name),
      open: async (p) => ({ form: p.getByRole('group', { name: 'Or paste a server URL' }), submit: (f) => f.getByRole('button', { name: 'Look up' }) }),
      rows: [
        ['a file address for a server', (f) => f.getByLabel('Server URL'), 'file:///models', 'Enter an http or https address.'],
        ['a script for a server', (f) => f.getByLabel('Server URL'), 'javascript:alert(1)', 'Enter an http or https address.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['connections and access: a failed connect stores no token, and the folders the panels promise to refuse are refused', async ({ page, server, standin, shots }) => {
    const git_and_vault = async (s) => [await s.api('GET', '/integrations/git-host'), (await s.api('GET', '/secrets')).secrets];
    const TOKEN = 'ghp_e2eMarker0123456789abcdef';
    await openApp(page, server, '#/settings/git');
    const connect = async (p) => {
      const form = p.getByRole('form', { name: 'Connect a git host' });
      await form.getByLabel('Token').pressSequentially(TOKEN, { delay: 5 });
      await form.getByLabel('Repository').fill('acme/shop');
      await form.getByLabel('Local checkout').fill('/home/ana/code/shop');
      return { form, submit: (f) => f.getByRole('button', { name: 'Connect' }) };
    };
    await refuse_all(page, standin, {
      shots,
      shot: 'a relative checkout',
      stored: git_and_vault,
      open: connect,
      rows: [
        ['a relative checkout', (f) => f.getByLabel('Local checkout'), 'code/shop', 'Enter the checkout’s full path, like /home/you/code/app.'],
        ['a checkout that climbs', (f) => f.getByLabel('Local checkout'), '../../etc', 'Enter the checkout’s full path, like /home/you/code/app.'],
        ['a repository without its owner', (f) => f.getByLabel('Repository'), 'shop', 'Enter the repository as owner/name.'],
        ['a name with a blank', (f) => f.getByLabel('Name in Vantrel'), 'my shop', 'Use only letters, digits, ".", "_" and "-": no spaces.'],
      ],
    });

    // The engine refuses the connect twice: the vault keeps what it had, the field its token, the form one error.
    const before = JSON.stringify(await git_and_vault(standin));
    await standin.control('POST', '/faults', { operation: 'connectGitHost', fault: '500', times: 2 });
    const form = page.getByRole('form', { name: 'Connect a git host' });
    for (const _ of [1, 2]) {
      await form.getByRole('button', { name: 'Connect' }).click();
      await form.getByRole('alert').waitFor(T);
      await form.getByRole('button', { name: 'Connect' }).and(page.locator(':enabled')).waitFor(T);
    }
    check((await form.getByRole('alert').count()) === 1, 'the errors of two tries piled up');
    check((await form.getByLabel('Token').inputValue()) === TOKEN, 'the refused connect emptied the token');
    check(JSON.stringify(await git_and_vault(standin)) === before, 'a refused connect stored something');
    await form.screenshot({ path: join(shots, 'git-connect-refused.png') });
    await form.getByLabel('Name in Vantrel').fill('shop');
    await form.getByRole('alert').waitFor({ state: 'detached', ...T });
    await form.getByRole('button', { name: 'Connect' }).click();
    await page.getByText('The token is in the vault as github-token.', { exact: false }).waitFor(T);
    check((await standin.api('GET', '/secrets')).secrets.some((x) => x.name === 'github-token'), 'the connected host\'s token is not in the vault');

    await openApp(page, server, '#/settings/access');
    const trust_of = async (s) => [await s.api('GET', '/access'), await s.api('GET', '/repos/web/trust')];
    const HOME = 'Your home folder is always refused; choose a folder inside it.';
    const CREDENTIALS = 'Credential folders such as .ssh are always refused.';
    await refuse_all(page, standin, {
      shots,
      shot: 'the whole computer as a trusted folder',
      stored: trust_of,
      open: async (p) => {
        const form = p.getByRole('list', { name: 'Projects' }).getByRole('listitem').filter({ has: p.getByRole('heading', { name: 'web', exact: true }) });
        await form.getByLabel('Trusted folder path').waitFor(T);
        return { form, submit: (f) => f.getByRole('button', { name: 'Trust folder' }) };
      },
      rows: [
        ['the whole computer as a trusted folder', (f) => f.getByLabel('Trusted folder path'), '/', '“/” is the whole computer: choose Whole computer as the trust level instead.'],
        ['a home as a trusted folder', (f) => f.getByLabel('Trusted folder path'), '/home/ana', HOME],
        ['a key folder as a trusted folder', (f) => f.getByLabel('Trusted folder path'), '/home/ana/.ssh', CREDENTIALS],
        ['a relative trusted folder', (f) => f.getByLabel('Trusted folder path'), 'shop', 'Enter the folder’s full path, starting with /.'],
        ['~/.ssh lent to the sandbox', (f) => f.getByLabel('Folder to lend'), '~/.ssh', CREDENTIALS, (f) => f.getByRole('button', { name: 'Lend read-only' })],
        ['a home as a folder for tasks', (f) => f.getByLabel('Folder path', { exact: true }), '/root', HOME, (f) => f.getByRole('button', { name: 'Add folder' })],
      ],
    });
    check_standin_log(standin);
  }],

  ['credentials: a secret key for a restricted one, "hello world" for an API key and a token with a blank are refused', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/business-setup');
    await refuse_all(page, standin, {
      shots,
      shot: 'a live secret key',
      stored: async (s) => (await s.api('GET', '/business/connections')).connections.map((c) => c.id),
      open: async (p) => {
        const form = p.getByRole('region', { name: 'Stripe or Paddle' }).getByRole('form', { name: 'Payments account' });
        await form.getByLabel('Name').fill('shop2');
        return { form, submit: (f) => f.getByRole('button', { name: 'Connect and test' }) };
      },
      rows: [
        ['a live secret key', (f) => f.getByLabel('Restricted key'), 'sk_live_51HxAbCdEfGhIjKlMn', 'This is a secret key, which can do anything on the account: make a restricted key (it starts rk_) and paste that.'],
        ['a key with a blank', (f) => f.getByLabel('Restricted key'), 'rk_live 51HxAbCdEf', 'A key has no spaces: paste it whole, as the provider shows it.'],
      ],
    });

    await openApp(page, server, '#/settings/chatgpt');
    await refuse_all(page, standin, {
      shots,
      shot: 'words for an API key',
      stored: async (s) => (await s.api('GET', '/secrets')).secrets,
      open: async (p) => {
        const form = p.locator('form.models-openai');
        await form.getByLabel('OpenAI API key').waitFor(T);
        return { form, submit: (f) => f.getByRole('button', { name: 'Check key' }) };
      },
      rows: [
        ['words for an API key', (f) => f.getByLabel('OpenAI API key'), 'hello world', 'A key has no spaces: paste it whole, as the provider shows it.'],
        ['a key of another provider', (f) => f.getByLabel('OpenAI API key'), 'AIzaSyExampleKey0123456789', 'An OpenAI API key starts with sk-: make one under API keys.'],
      ],
    });

    await openApp(page, server, '#/settings/phone');
    const telegram = page.locator('#settings-channels').getByRole('region', { name: 'Telegram', exact: true });
    await telegram.getByText('connected as @storefront_bot').waitFor(T);
    await refuse_all(page, standin, {
      shots,
      shot: 'a token with a blank',
      stored: async (s) => [(await s.api('GET', '/secrets')).secrets, await s.api('GET', '/channels')],
      open: async () => {
        const form = telegram.getByRole('form', { name: 'Secret telegram_bot_token' });
        return { form, submit: (f) => f.getByRole('button', { name: /^(Replace|Save)$/ }) };
      },
      rows: [
        ['a token with a blank', (f) => f.getByLabel('telegram_bot_token', { exact: true }), 'abc def', 'A token has no spaces: paste it whole, as the provider shows it.'],
        ['a token cut short', (f) => f.getByLabel('telegram_bot_token', { exact: true }), 'abc', 'That is too short for a token: paste the whole token.'],
      ],
    });
    check_standin_log(standin);
  }],

  ['names: control characters that hide or reorder text are refused where names are typed, and shown safely where stored', async ({ page, server, standin, shots }) => {
    const hidden = (code, what = 'name') => `The ${what} holds the control character ${code}, which can hide or reorder text; take it out.`;
    const tickets = async (s) => (await s.api('GET', '/tickets?status=all')).tickets.map((t) => t.id);
    await openApp(page, server, '#/tickets');
    await page.getByRole('button', { name: 'New ticket' }).click();
    await refuse_all(page, standin, {
      shots,
      shot: 'a reversing requester',
      stored: tickets,
      open: open_new_ticket,
      rows: [
        ['a reversing requester', (f) => f.getByLabel('Their name'), 'Ana\u202Eevil', hidden('U+202E')],
        ['a bell in the subject', (f) => f.getByLabel('Subject'), 'Refund\u0007', hidden('U+0007', 'subject')],
        ['an isolate in the question', (f) => f.getByLabel('What they asked'), 'Where\n\u2067is it', hidden('U+2067', 'text')],
      ],
    });

    await openApp(page, server, '#/guests');
    await page.getByRole('button', { name: 'Invite a friend' }).first().click();
    await refuse_all(page, standin, {
      shots,
      stored: async (s) => (await s.api('GET', '/guests')).guests.map((g) => g.id),
      open: async (p) => ({ form: p.getByRole('alertdialog', { name: 'Invite a friend' }), submit: (f) => f.getByRole('button', { name: 'Make the invite' }) }),
      rows: [
        ['a tab in a guest', (f) => f.getByLabel('Their name'), 'Ana\tB', hidden('U+0009')],
        ['a bell in a guest', (f) => f.getByLabel('Their name'), 'Ana\u0007', hidden('U+0007')],
      ],
    });

    await openApp(page, server, '#/settings/crew');
    await page.locator('#settings-workers').getByRole('button', { name: 'Add worker' }).click();
    await refuse_all(page, standin, {
      shots,
      stored: async (s) => (await s.api('GET', '/roster')).workers.map((w) => w.id),
      open: async (p) => ({ form: p.getByRole('form', { name: 'New worker' }), submit: (f) => f.getByRole('button', { name: 'Add worker' }) }),
      rows: [
        ['a reversing worker', (f) => f.getByLabel('Name', { exact: true }), 'Fix\u202Eer', hidden('U+202E')],
      ],
    });

    await openApp(page, server, '#/autonomy');
    await page.getByRole('group', { name: 'Section' }).getByRole('button', { name: 'Profile' }).click();
    await refuse_all(page, standin, {
      shots,
      stored: async (s) => (await s.api('GET', '/business/profiles')).profiles,
      open: async (p) => {
        const form = p.locator('form').filter({ has: p.getByRole('button', { name: 'Save profile' }) });
        await form.waitFor(T);
        return { form, submit: (f) => f.getByRole('button', { name: 'Save profile' }) };
      },
      rows: [
        ['an override in the description', (f) => f.getByLabel('What the business is'), 'Shoes\u202Eeohs', hidden('U+202E', 'text')],
      ],
    });

    // A requester stored with an override reads as typed, and the ticket's header around it keeps its order
    // (an address of its own: the desk keeps the name a known contact already has).
    const { ticket } = await standin.api('POST', '/tickets', { desk: 'support', email: 'ana.rtl@example.com', name: 'Ana\u202Eevil', subject: 'Desk support', text: 'Hi' });
    await openApp(page, server, `#/tickets/${ticket.id}`);
    const line = page.locator('p.tk-muted').filter({ hasText: '· desk support' });
    await line.waitFor(T);
    const text = await line.innerText();
    check(text === 'Ana\\u202Eevil <ana.rtl@example.com> · desk support', `the header reads ${JSON.stringify(text)}`);
    check((await line.locator('bdi').count()) === 2, 'the name and the address are not isolated');
    await page.screenshot({ path: join(shots, 'ticket-requester-shown-safely.png'), clip: { x: 0, y: 0, width: 1360, height: 240 } });
    check_standin_log(standin);
  }],

  ['memory: a pasted key is refused as a note', async ({ page, server, standin, shots }) => {
    await openApp(page, server, '#/settings/crew');
    await refuse_all(page, standin, {
      shots,
      shot: 'a git token as a note',
      stored: async (s) => (await s.api('GET', '/memory')).books.flatMap((b) => b.entries.map((e) => e.text)),
      open: async (p) => {
        const form = p.locator('#settings-memory').getByRole('form', { name: 'Add a memory to api' });
        await form.waitFor(T);
        return { form, submit: (f) => f.getByRole('button', { name: 'Add' }) };
      },
      rows: [
        ['a git token as a note', (f) => f.getByLabel('Add a memory (up to 300 characters)'), 'Deploy with ghp_e2eMarker0123456789abcdef', 'This reads like a key or token, and memory notes may be sent to cloud models: keep it in the vault, not in a note.'],
        ['a named password', (f) => f.getByLabel('Add a memory (up to 300 characters)'), 'staging password: hunter2!', 'This reads like a key or token, and memory notes may be sent to cloud models: keep it in the vault, not in a note.'],
      ],
    });
    check_standin_log(standin);
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1360, height: 900 } }));
