import { describe, expect, it, vi } from 'vitest';
import type { Task } from '../../api/records/task';
import type { VantrelStore } from '../../store/store';
import { SHELL_WARNING, send_prompt, type SendContext } from './prompt-send';

const session = { id: 't2', sessionId: 's1', repo: 'web', state: 'done', pullRequest: null } as unknown as Task;

function ctx(over: Partial<SendContext> = {}, bypass = false) {
  const calls: unknown[][] = [];
  const fn = (name: string, reply: unknown) =>
    vi.fn(async (...args: unknown[]) => {
      calls.push([name, ...args]);
      return reply;
    });
  const store = {
    getState: () => ({ repos: ['web', 'api'], tasks: [], bypassBySession: bypass ? { s1: true } : {} }),
    continueSession: fn('continueSession', { id: 't3' }),
    createTask: fn('createTask', { id: 't9', repo: 'web' }),
    api: {
      addKnowledge: fn('addKnowledge', {}),
      runTerminalCommand: fn('runTerminalCommand', { command: 'ls', exitCode: 0, output: 'a', truncated: false, timedOut: false }),
      sessionCost: fn('sessionCost', { totals: { inputTokens: 0, outputTokens: 0, costUsd: 0 }, models: [], turns: [] }),
    },
  } as unknown as VantrelStore;
  return { calls, context: { store, session: null, repo: 'web', mode: 'plan', shellArmed: false, ...over } as SendContext };
}

describe('send_prompt', () => {
  it.each([
    ['#', null, 'Type the note after #'],
    ['!', session, 'Type the command after !'],
    ['!ls', null, 'Open a session first: ! runs a command in its sandbox'],
    ['!ls', session, `${SHELL_WARNING} Send it again to run it.`],
    ['/bg', null, 'Type the prompt after /bg, or press Ctrl+B with it typed'],
  ])('%j keeps the text and says why', async (text, s, note) => {
    const { context, calls } = ctx({ session: s });
    expect(await send_prompt(text, context)).toEqual({ kind: 'keep', note });
    expect(calls).toEqual([]);
  });

  it.each([
    ['web', [{ text: 'port 8080', repo: 'web' }], "Saved to web's knowledge (.vantrel/knowledge)"],
    ['nowhere', [{ text: 'port 8080' }], 'Saved to your knowledge'],
  ])('saves a note for repo %s', async (repo, args, note) => {
    const { context, calls } = ctx({ repo });
    expect(await send_prompt('  #  port 8080 ', context)).toEqual({ kind: 'cleared', note });
    expect(calls).toEqual([['addKnowledge', ...args]]);
  });

  it('runs a sandbox command once armed', async () => {
    const { context, calls } = ctx({ session, shellArmed: true });
    expect((await send_prompt('!ls -la', context)).kind).toBe('shell');
    expect(calls).toEqual([['runTerminalCommand', 't2', { command: 'ls -la', acknowledged: true }]]);
  });

  it('continues a session, in auto_edit while bypass is on', async () => {
    const { context, calls } = ctx({ session }, true);
    expect(await send_prompt('fix it', context)).toEqual({ kind: 'created', task: { id: 't3' } });
    expect(calls).toEqual([['continueSession', 's1', { prompt: 'fix it', mode: 'auto_edit' }]]);
  });

  it('starts background work in the session\'s repo, and a new task otherwise', async () => {
    const bg = ctx({ session, repo: 'api' });
    expect(await send_prompt('/bg tidy up', bg.context)).toEqual({ kind: 'cleared', note: 't9 runs in the background in web; /tasks lists it' });
    expect(bg.calls).toEqual([['createTask', { prompt: 'tidy up', repo: 'web', mode: 'plan' }]]);
    const fresh = ctx();
    expect(await send_prompt('build it', fresh.context)).toEqual({ kind: 'created', task: { id: 't9', repo: 'web' } });
  });

  it('runs a known slash command and sends an unknown one as a prompt', async () => {
    const known = ctx({ session });
    expect(await send_prompt('/cost', known.context)).toMatchObject({ kind: 'command', result: { kind: 'panel', title: 'Cost' } });
    const unknown = ctx();
    await send_prompt('/deploy now', unknown.context);
    expect(unknown.calls).toEqual([['createTask', { prompt: '/deploy now', repo: 'web', mode: 'plan' }]]);
  });
});
