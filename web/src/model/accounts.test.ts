import { describe, expect, it } from 'vitest';
import {
  accept_login_code,
  account_badge,
  account_hint,
  account_model_label,
  accounts_to_save,
  chatgpt_login_sentence,
  chatgpt_preset_warning,
  check_account_name,
  claude_login_sentence,
  claude_mode_label,
  claude_preset_warning,
  cloud_summary,
  login_label,
  login_state,
  model_with_effort,
  window_line,
  type AccountLike,
} from './accounts';

const account = (over: Partial<AccountLike> = {}): AccountLike => ({
  name: 'default', mode: 'subscription', enabled: true, status: 'active', apiKey: null, window: null, running: 0, pinnedBy: [], ...over,
});

describe('login state and sentences', () => {
  it.each([
    [{ mode: 'subscription', loggedIn: true, email: 'a@b.io', subscriptionType: 'max' }, 'logged_in', 'Logged in as a@b.io (max).', 'Logged in'],
    [{ mode: 'subscription', loggedIn: true }, 'logged_in', 'Logged in.', 'Logged in'],
    [{ mode: 'subscription', loggedIn: false, lastLoginAt: '2026-12-01T00:00:00Z' }, 'expired', 'The login no longer works: log in again.', 'Login expired'],
    [{ mode: 'subscription', loggedIn: false, lastLoginAt: null }, 'logged_out', 'Not logged in yet.', 'Not logged in'],
    [{ mode: 'api_key', loggedIn: false }, 'not_used', 'API-key mode: the key comes from the vault through the Gateway; no login needed.', 'No login needed'],
    [{ mode: 'off', loggedIn: false }, 'not_used', 'Claude is off: Codex, if connected, or local models do its work.', 'No login needed'],
    [{ mode: 'bedrock', loggedIn: false }, 'not_used', 'Amazon Bedrock: credentials come from config.toml.', 'No login needed'],
    [{ mode: 'vertex', loggedIn: false }, 'not_used', 'Vertex AI: credentials come from config.toml.', 'No login needed'],
  ])('Claude %j', (status, state, sentence, label) => {
    expect(login_state(status)).toBe(state);
    expect(claude_login_sentence(status)).toBe(sentence);
    expect(login_label(login_state(status), 'claude').label).toBe(label);
  });

  it.each([
    [{ mode: 'subscription', loggedIn: true, authMethod: null }, 'Signed in with ChatGPT.', 'Signed in'],
    [{ mode: 'subscription', loggedIn: true, authMethod: 'an API key' }, 'Signed in with an API key.', 'Signed in'],
    [{ mode: 'subscription', loggedIn: false, lastLoginAt: '2026-12-01T00:00:00Z' }, 'The sign-in no longer works: sign in again.', 'Sign-in expired'],
    [{ mode: 'off', loggedIn: false }, 'ChatGPT sign-in is off.', 'No sign-in needed'],
  ])('ChatGPT %j', (status, sentence, label) => {
    expect(chatgpt_login_sentence(status)).toBe(sentence);
    expect(login_label(login_state(status), 'chatgpt').label).toBe(label);
  });

  it('names config-only modes', () => {
    expect(claude_mode_label('subscription')).toBe('Subscription');
    expect(claude_mode_label('bedrock')).toBe('Amazon Bedrock');
  });
});

describe('preset warnings', () => {
  it.each([
    ['off', 'claude_only', true, 'info', 'Claude is off: Codex does the Codex only preset’s cloud steps.'],
    ['off', 'cheapest_first', true, 'info', 'Claude is off: Codex does the Cheapest first preset’s cloud steps.'],
    ['off', 'offline', true, null, null],
    ['off', 'max_quality', false, 'warning',
      'The Max quality preset needs Claude or Codex to write the code: its tasks cannot start while neither is connected. Connect one or pick another preset.'],
    ['off', 'balanced', false, 'info', 'Claude is off, so the Balanced preset’s Claude steps are skipped and local models do the rest.'],
    ['off', 'offline', false, null, null],
    ['subscription', 'offline', false, 'info', 'The Local only preset does not use Claude: tasks stay on local models until you pick another preset.'],
    ['subscription', 'advisor', false, null, null],
  ])('Claude %s, preset %s, Codex %s', (claudeMode, preset, codexConnected, tone, text) => {
    const w = claude_preset_warning({ claudeMode, preset, codexConnected });
    expect(w ? [w.tone, w.text] : [null, null]).toEqual([tone, text]);
  });

  it('reads a custom preset by its base', () => {
    const customs = [{ name: 'mine', label: 'Mine', base: 'offline' }];
    expect(claude_preset_warning({ claudeMode: 'api_key', preset: 'mine', codexConnected: false, customs })?.text).toBe(
      'The Mine preset does not use Claude: tasks stay on local models until you pick another preset.',
    );
  });

  it('warns ChatGPT users of a preset without frontier steps only', () => {
    expect(chatgpt_preset_warning({ codexMode: 'subscription', preset: 'offline' })?.text).toBe(
      'The Local only preset gives no step to a frontier model: tasks stay on local models until you pick another preset.',
    );
    expect(chatgpt_preset_warning({ codexMode: 'subscription', preset: 'frugal' })).toBeNull();
    expect(chatgpt_preset_warning({ codexMode: 'off', preset: 'offline' })).toBeNull();
  });
});

describe('accounts', () => {
  it.each([
    [account({ status: 'removed', enabled: false }), undefined, 'Removed at next start'],
    [account(), false, 'Not logged in'],
    [account({ status: 'pending' }), undefined, 'From next start'],
    [account({ mode: 'api_key', apiKey: { stored: false } }), undefined, 'Key missing'],
    [account({ window: { state: 'limited', reason: 'headroom' } }), true, 'Your share used'],
    [account({ window: { state: 'limited', reason: 'limit' } }), true, 'Limit reached'],
    [account({ running: 2 }), true, '2 working'],
    [account({ mode: 'api_key', apiKey: { stored: true } }), false, 'Ready'],
    [account({ enabled: false }), undefined, 'Off'],
  ])('badge %#', (a, works, label) => expect(account_badge(a, works).label).toBe(label));

  const pool = [account(), account({ name: 'work' }), account({ name: 'key', mode: 'api_key', apiKey: { stored: true } }),
    account({ name: 'pinned', pinnedBy: ['coder'] }), account({ name: 'soon', status: 'pending' }), account({ name: 'off', enabled: false })];
  it.each([
    ['failover', 'default', null],
    ['failover', 'work', 'With “One at a time”, Claude steps run on Default and move to this account only when the accounts above reach their usage limit. To use it now, choose “Share the work”, or set a role’s model to claude@work.'],
    ['failover', 'pinned', null],
    ['failover', 'off', null],
    ['spread', 'soon', 'Vantrel starts using it after the Supervisor restarts.'],
    ['api_overflow', 'key', 'With “API key as overflow”, Claude steps run on the subscription and move to this key only when the subscription is at its limit or has used most of its window, within the API budget. To use it now, pick it in a role’s model list (“Claude … (API key)”) or set a role’s model to claude@key.'],
    ['api_overflow', 'work', null],
    ['spread', 'work', null],
  ])('hint with %s for %s', (next, name, hint) => expect(account_hint({ next }, pool, name)).toBe(hint));

  it.each([
    ['  My Work ', 'my-work', null],
    ['default', 'default', '“default” is the main account’s name'],
    ['a'.repeat(24), 'a'.repeat(24), null],
    ['a'.repeat(25), 'a'.repeat(25), 'Up to 24 letters, digits, "_" and "-", starting with a letter or digit'],
    ['-x', '-x', 'Up to 24 letters, digits, "_" and "-", starting with a letter or digit'],
  ])('name %j', (typed, name, error) => expect(check_account_name(typed)).toEqual({ name, error }));

  it('saves every account but the main and the removed ones, each with its flag', () => {
    const setting = { name: 'work', mode: 'subscription' as const, model: 'opus' };
    expect(accounts_to_save([account(), { ...account({ name: 'work', enabled: false }), setting },
      account({ name: 'plain', mode: 'api_key' }), account({ name: 'gone', status: 'removed' })])).toEqual([
      { name: 'work', mode: 'subscription', model: 'opus', enabled: false },
      { name: 'plain', mode: 'api_key', enabled: true },
    ]);
  });

  it('reads the window', () => {
    const time = (iso: string) => iso.slice(11, 16);
    expect(window_line({ state: 'limited', utilization: 0.93, resetAt: '2026-12-16T18:00:00Z', usageResetAt: '2026-12-17T00:00:00Z' }, time))
      .toBe('93% of the window used · resets 18:00');
    expect(window_line({ state: 'open', utilization: null, usageResetAt: '2026-12-17T00:00:00Z' }, time)).toBe('resets 00:00');
  });
});

describe('references, codes and clouds', () => {
  it.each([
    ['claude@work:claude-opus-5', 'claude-opus-5 (work)'],
    ['local:qwen2.5-coder', 'qwen2.5-coder'],
    ['sonnet', 'sonnet'],
  ])('%s reads %s', (ref, label) => expect(account_model_label(ref)).toBe(label));

  it('names the effort', () => {
    expect(model_with_effort('opus', 'high')).toBe('opus · effort high');
    expect(model_with_effort('opus', null)).toBe('opus · default effort');
  });

  it.each([
    ['  abc#def  ', 'abc#def'],
    ['abc\n#def', null],
    ['abcdef', null],
    ['', null],
  ])('login code %j', (pasted, code) => expect(accept_login_code(pasted)).toBe(code));

  it.each([
    [{ claudeMode: 'subscription', codexMode: 'subscription', mainCloud: 'codex' }, ['claude', 'codex'], 'codex'],
    [{ claudeMode: 'subscription', codexMode: 'off', mainCloud: 'codex' }, ['claude'], 'claude'],
    [{ claudeMode: 'off', codexMode: null, mainCloud: null }, [], null],
  ])('cloud summary %j', (settings, connected, main) => expect(cloud_summary(settings)).toEqual({ connected, main }));
});
