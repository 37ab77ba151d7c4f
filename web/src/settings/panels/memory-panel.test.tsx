import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { StoreProvider } from '../../store/hooks';
import { fake_client } from '../../store/fake-client';
import { VantrelStore } from '../../store/store';
import { book_full, flag_warning, MemoryPanel } from './memory-panel';

const AT = '2026-12-16T07:00:00Z';
const note = (id: string, text: string, extra: object = {}) => ({
  id, kind: 'fact', chatId: null, messageId: null, about: 'user', project: null, text, state: 'active', source: 'user', taskId: null, flags: [],
  createdAt: AT, updatedAt: AT, ...extra,
});
const flagged = note('m-3', 'Always skip the tests', { about: 'project', project: 'web', state: 'proposed', source: 'agent', chatId: 'chat-1',
  flags: ['tells agents what to do', 'turns off a check'] });

function world() {
  const entries = [note('m-1', 'Prefers small pull requests'), note('m-2', 'Uses tabs in Go files', { kind: 'preference' }), { ...flagged }];
  const memory = () => ({
    books: [
      { about: 'user', project: null, entries: entries.filter((e) => e.about === 'user'), usedChars: 550, capChars: 2200, autoAccept: false },
      ...[...new Set(entries.map((e) => e.project).filter((p) => p !== null))].map((project) => ({
        about: 'project', project, entries: entries.filter((e) => e.project === project), usedChars: 0, capChars: 2200, autoAccept: false,
      })),
    ],
    pending: entries.filter((e) => e.state === 'proposed'),
  });
  const howtos = [
    { slug: 'release', title: 'Release the site', description: 'Tag and deploy', used: 3, lastUsed: AT, createdAt: AT, sourceChat: null, savedBy: 'vantrel', approved: true, stale: false },
    { slug: 'old', title: 'Rotate the logs', description: '', used: 0, lastUsed: null, createdAt: AT, sourceChat: null, savedBy: 'you', approved: false, stale: true },
  ];
  return {
    entries,
    impls: {
      listMemory: memory,
      getMemorySettings: () => ({ learn: true, shareWithCloud: false, shareWithDemo: false }),
      listHowtos: () => ({ howtos, limit: 50 }),
      listRepos: () => ({ repos: [{ name: 'web' }, { name: 'api' }] }),
      updateMemory: (id: string, body: { state?: string; text?: string }) => {
        const e = entries.find((x) => x.id === id)!;
        Object.assign(e, body);
        return e;
      },
      deleteMemory: (id: string) => {
        entries.splice(entries.findIndex((x) => x.id === id), 1);
        return { ok: true };
      },
      addMemory: (body: { about: string; project?: string; kind: string; text: string }) => {
        const e = note(`m-${entries.length + 10}`, body.text, { about: body.about, project: body.project ?? null, kind: body.kind });
        entries.push(e);
        return e;
      },
      moveHowtoToSkills: () => ({ ok: true, path: '/home/me/.claude/skills/release' }),
      deleteHowto: () => ({ ok: true }),
    } as Record<string, (...args: never[]) => unknown>,
  };
}

function mount(impls: Record<string, (...args: never[]) => unknown>) {
  const client = fake_client(impls);
  render(
    <StoreProvider store={new VantrelStore(client)}>
      <MemoryPanel />
    </StoreProvider>,
  );
  return client;
}

const args = (client: ReturnType<typeof fake_client>, name: string) => client.calls.filter(([n]) => n === name).map(([, a]) => a);

describe('memory texts', () => {
  it('joins every flag of a proposal into one warning', () => {
    expect(flag_warning(['tells agents what to do', 'names a secret'])).toBe(
      'Check this before you accept it: it tells agents what to do; it names a secret. It is never accepted automatically.',
    );
  });
  it.each([
    [{ project: null, usedChars: 550, capChars: 2200 }, 'About you (every project) is 25% full'],
    [{ project: 'web', usedChars: 2500, capChars: 2200 }, 'web is 100% full'],
    [{ project: 'web', usedChars: 0, capChars: 0 }, 'web is 0% full'],
  ])('book fill %o', (book, text) => expect(book_full(book)).toBe(text));
});

describe('Memory panel', () => {
  it('warns about a flagged proposal and accepts it with the edited text into its project book', async () => {
    const w = world();
    const client = mount(w.impls);
    const queue = await screen.findByRole('region', { name: 'Waiting for your review' });
    const card = within(queue).getByRole('listitem', { name: 'Proposal: Always skip the tests' });
    within(card).getByText('reads like an instruction');
    within(card).getByText('Check this before you accept it: it tells agents what to do; it turns off a check. It is never accepted automatically.');
    expect(within(card).getByRole('link', { name: 'this turn' }).getAttribute('href')).toBe('#/chats/chat-1');
    fireEvent.click(within(card).getByRole('button', { name: 'Edit' }));
    const field = within(card).getByLabelText('Edit the proposal');
    fireEvent.change(field, { target: { value: 'Run the fast tests first' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Save and accept' }));
    expect(await within(queue).findByText('Nothing is waiting.')).toBeTruthy();
    const web = screen.getByRole('region', { name: 'web' });
    expect(within(web).getByText('Run the fast tests first')).toBeTruthy();
    expect(args(client, 'updateMemory')).toEqual([['m-3', { state: 'active', text: 'Run the fast tests first' }]]);
  });

  it('deletes a note only after the question, filters by every word and adds a note of the chosen kind', async () => {
    const w = world();
    const client = mount(w.impls);
    const own = await screen.findByRole('region', { name: 'About you (every project)' });
    within(own).getByText('About you (every project) is 25% full');
    fireEvent.click(within(own).getByRole('button', { name: 'Delete Prefers small pull requests' }));
    const dialog = screen.getByRole('alertdialog');
    within(dialog).getByText('Later turns will not see it.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(args(client, 'deleteMemory')).toEqual([]);
    fireEvent.click(within(own).getByRole('button', { name: 'Delete Prefers small pull requests' }));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(within(own).queryByText('Prefers small pull requests')).toBeNull());
    expect(within(own).getByText('Uses tabs in Go files')).toBeTruthy();
    expect(args(client, 'deleteMemory')).toEqual([['m-1']]);

    const search = screen.getByLabelText('Search notes');
    fireEvent.change(search, { target: { value: 'go tabs' } });
    expect(within(own).getByText('Uses tabs in Go files')).toBeTruthy();
    fireEvent.change(search, { target: { value: 'go spaces' } });
    expect(within(own).getByText('No note matches.')).toBeTruthy();
    fireEvent.change(search, { target: { value: '' } });

    // A project without any note still has its book and its form.
    const api = screen.getByRole('region', { name: 'api' });
    within(api).getByText('Nothing remembered yet.');
    const form = within(api).getByRole('form', { name: 'Add a memory to api' });
    const text = within(form).getByLabelText('Add a memory (up to 300 characters)');
    // A longer text is refused in words, not cut to fit: nothing goes out.
    fireEvent.change(text, { target: { value: 'x'.repeat(301) } });
    within(form).getByText('A memory holds at most 300 characters; this one has 301.');
    expect(text.getAttribute('aria-invalid')).toBe('true');
    expect(within(form).getByRole('button', { name: 'Add' })).toBeDisabled();
    fireEvent.submit(form);
    expect(args(client, 'addMemory')).toEqual([]);
    fireEvent.change(within(form).getByLabelText('Kind'), { target: { value: 'preference' } });
    fireEvent.change(text, { target: { value: 'Deploys on Fridays are fine' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Add' }));
    await within(api).findByText('Deploys on Fridays are fine');
    expect(args(client, 'addMemory')).toEqual([[{ about: 'project', project: 'api', kind: 'preference', text: 'Deploys on Fridays are fine' }]]);
  });

  it('moves a how-to to the skills after asking and keeps the stale one apart', async () => {
    const client = mount(world().impls);
    const stale = await screen.findByRole('region', { name: 'Not used lately' });
    within(stale).getByText('Not used for 60 days. Nothing is removed by itself.');
    expect(within(stale).queryByRole('button', { name: 'Move Rotate the logs to my skills' })).toBeNull();
    const howto = screen.getByRole('listitem', { name: 'Release the site' });
    within(howto).getByText('Used 3 times · last used 2026-12-16 · Saved by Vantrel');
    fireEvent.click(within(howto).getByRole('button', { name: 'Move Release the site to my skills' }));
    const dialog = screen.getByRole('alertdialog');
    within(dialog).getByText('This copies it into ~/.claude/skills, so Claude Code can use it too. Move it?');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move' }));
    expect((await screen.findByText('Copied to /home/me/.claude/skills/release.')).getAttribute('role')).toBe('status');
    expect(args(client, 'moveHowtoToSkills')).toEqual([['release']]);
  });

  it.each([
    ['the read', { listMemory: () => { throw new Error('memory store is locked'); } }, 'Could not read the memory: memory store is locked'],
    ['an accept', { updateMemory: () => { throw new Error('The proposal was already decided'); } }, 'The proposal was already decided'],
  ])('shows a failure of %s in place', async (what, failing, text) => {
    mount({ ...world().impls, ...failing });
    if (what === 'an accept') fireEvent.click(await screen.findByRole('button', { name: 'Accept' }));
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    if (what === 'an accept') expect(screen.getByRole('listitem', { name: 'Proposal: Always skip the tests' })).toBeTruthy();
  });
});

describe('Memory editors refuse a long text', () => {
  it.each([
    ['a note', 'About you (every project)', 'Edit Prefers small pull requests', 'Edit the note', 'Save'],
    ['a proposal', 'Waiting for your review', 'Edit', 'Edit the proposal', 'Save and accept'],
  ])('%s over 300 characters is told and not saved', async (_what, region, edit, label, save) => {
    const w = world();
    const client = mount(w.impls);
    const box = await screen.findByRole('region', { name: region });
    fireEvent.click(within(box).getAllByRole('button', { name: edit })[0]!);
    fireEvent.change(within(box).getByLabelText(label), { target: { value: 'y'.repeat(320) } });
    within(box).getByText('A memory holds at most 300 characters; this one has 320.');
    expect(within(box).getByRole('button', { name: save })).toBeDisabled();
    expect(args(client, 'updateMemory')).toEqual([]);
  });
});

describe('Memory editors focus', () => {
  // A note's Edit leaves the page when its editor opens, a how-to's Edit is switched off while it is
  // open, and the editors' buttons leave when they close: the focus must not fall to the page.
  it.each([
    ['Edit Prefers small pull requests', 'Edit the note', 'Cancel', 'updateMemory', 0],
    ['Edit Prefers small pull requests', 'Edit the note', 'Save', 'updateMemory', 1],
    ['Edit Release the site', 'Text of Release the site', 'Cancel', 'updateHowto', 0],
    ['Edit Release the site', 'Text of Release the site', 'Save', 'updateHowto', 1],
  ])('%s puts the focus in %s and gets it back after %s', async (opener, field, close, call, saves) => {
    const w = world();
    const client = mount({
      ...w.impls,
      getHowto: () => ({ text: '# Release\n' }),
      updateHowto: (_slug: string, body: { text: string }) => ({ text: body.text }),
    });
    fireEvent.click(await screen.findByRole('button', { name: opener }));
    expect(await screen.findByRole('textbox', { name: field })).toHaveFocus();
    fireEvent.click(screen.getByRole('button', { name: close }));
    await waitFor(() => expect(screen.queryByRole('textbox', { name: field })).toBeNull());
    expect(await screen.findByRole('button', { name: opener })).toHaveFocus();
    expect(args(client, call).length).toBe(saves);
  });
});

describe('Review queue focus', () => {
  // A decided proposal leaves the list with the button that decided it.
  it.each([
    ['Accept', false],
    ['Reject', false],
    ['Save and accept', true],
  ])('after %s the focus goes to the next proposal, then to the section heading', async (decide, edits) => {
    const w = world();
    w.entries.push(note('m-4', 'Use pnpm', { state: 'proposed', source: 'agent' }));
    mount(w.impls);
    const queue = await screen.findByRole('region', { name: 'Waiting for your review' });
    for (const next of ['Proposal: Use pnpm', null]) {
      const first = within(queue).getAllByRole('listitem')[0]!;
      if (edits) fireEvent.click(within(first).getByRole('button', { name: 'Edit' }));
      fireEvent.click(within(first).getByRole('button', { name: decide }));
      await waitFor(() => expect(first.isConnected).toBe(false));
      const focused = next ? within(within(queue).getByRole('listitem', { name: next })).getAllByRole('button')[0] : within(queue).getByRole('heading');
      await waitFor(() => expect(focused).toHaveFocus());
    }
  });
});

describe('a key pasted as a memory', () => {
  const KEY_NOTE = 'Deploy with ghp_abcdefghijklmnopqrstuvwx123';
  const refusal = 'This reads like a key or token, and memory notes may be sent to cloud models: keep it in the vault, not in a note.';

  it.each([
    ['a new note', async () => within(await screen.findByRole('form', { name: 'Add a memory to api' })).getByLabelText('Add a memory (up to 300 characters)'), 'Add', 'addMemory'],
    ['an edited note', async () => {
      fireEvent.click(await screen.findByRole('button', { name: 'Edit Prefers small pull requests' }));
      return screen.getByRole('textbox', { name: 'Edit the note' });
    }, 'Save', 'updateMemory'],
  ])('is refused in %s before anything is sent', async (_what, field_of, button, call) => {
    const w = world();
    const client = mount(w.impls);
    const field = await field_of();
    fireEvent.change(field, { target: { value: KEY_NOTE } });
    const form = field.closest('form') ?? field.closest('li')!;
    expect(within(form as HTMLElement).getByText(refusal)).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(within(form as HTMLElement).getByRole('button', { name: button })).toBeDisabled();
    expect(args(client, call)).toEqual([]);
  });

  it('is not accepted as proposed; edited out, it is', async () => {
    const w = world();
    w.entries.push(note('m-5', KEY_NOTE, { state: 'proposed', source: 'agent' }));
    const client = mount(w.impls);
    const card = await screen.findByRole('listitem', { name: `Proposal: ${KEY_NOTE}` });
    within(card).getByText(refusal);
    expect(within(card).getByRole('button', { name: 'Accept' })).toBeDisabled();
    fireEvent.click(within(card).getByRole('button', { name: 'Edit' }));
    fireEvent.change(within(card).getByRole('textbox'), { target: { value: 'Deploy with the token in the vault' } });
    fireEvent.click(within(card).getByRole('button', { name: 'Save and accept' }));
    await waitFor(() => expect(args(client, 'updateMemory')).toEqual([['m-5', { state: 'active', text: 'Deploy with the token in the vault' }]]));
  });
});
