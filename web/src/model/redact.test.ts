import { describe, expect, it } from 'vitest';
import { holds_secret, mask_email, redact, redact_typed } from './redact';

const K40 = 'A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0';

describe('redact', () => {
  it.each([
    ['an Anthropic key', 'key sk-ant-api03-abcDEF123_xyz-9 used', 'key [redacted key] used'],
    ['a GitHub token', 'push with ghp_abcdefghijklmnop1234 failed', 'push with [redacted key] failed'],
    ['a fine-grained GitHub token', 'github_pat_11ABCDEFG0123456789_abc', '[redacted key]'],
    ['a GitLab token', 'glpat-abcdefghij0123456789', '[redacted key]'],
    ['a Slack bot token', 'xoxb-1234567890-abcdefghij', '[redacted key]'],
    ['a short prefix run stays', 'ghp_short and sk-tiny', 'ghp_short and sk-tiny'],
    ['a prefix inside a word stays', 'task-abcdefghijklmnopqrstu', 'task-abcdefghijklmnopqrstu'],
    ['a bot token', 'token 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw9 end', 'token [redacted key] end'],
    ['a bot URL path', 'POST https://api.example.org/bot1234567:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw9/sendMessage',
      'POST https://api.example.org/bot[redacted key]/sendMessage'],
    ['token=value', 'refresh with token=abc123 now', 'refresh with token=[redacted] now'],
    ['Bearer, any case', 'Authorization: bearer eyJhbGciOi.x.y', 'Authorization: bearer [redacted]'],
    ['Basic beside Bearer', 'Authorization: Basic dXNlcjpwYXNz', 'Authorization: Basic [redacted]'],
    ['a quoted JSON key', '{"access_token": "abc.def", "ok": true}', '{"access_token": "[redacted]", "ok": true}'],
    ['refresh_token:', 'refresh_token: r-123', 'refresh_token: [redacted]'],
    ['a key already named is not named twice', 'token=sk-ant-abc', 'token=[redacted key]'],
    ['a URL loses its query', 'GET https://claude.ai/oauth/authorize?code=abc&state=xyz done',
      'GET https://claude.ai/oauth/authorize?… done'],
    ['a URL loses its fragment', 'see https://host.example/cb#frag', 'see https://host.example/cb?…'],
    ['proxy userinfo', 'proxy http://bob:hunter2@proxy.local:3128/ refused', 'proxy http://[redacted]@proxy.local:3128/ refused'],
    ['a login code', 'pasted AbCdEfGh12#IjKlMnOp34 here', 'pasted [redacted code] here'],
    ['a long run', `blob ${K40} end`, 'blob [redacted] end'],
    ['39 characters stay', `blob ${K40.slice(1)} end`, `blob ${K40.slice(1)} end`],
    ['a vantrel- run stays', `vantrel-${K40.slice(8)}0000000000`, `vantrel-${K40.slice(8)}0000000000`],
    ['an email', 'signed in as jane.doe@example.com today', 'signed in as j…@example.com today'],
  ])('%s', (_name, input, output) => {
    expect(redact(input)).toBe(output);
  });

  it('keeps a vantrel- text of 50 characters', () => {
    const text = `vantrel-${'x'.repeat(42)}`;
    expect(text).toHaveLength(50);
    expect(redact(text)).toBe(text);
  });
});

describe('mask_email', () => {
  it.each([
    ['jane@example.com', 'j…@example.com'],
    ['@example.com', '…'],
    ['nobody', '…'],
  ])('%s', (address, masked) => expect(mask_email(address)).toBe(masked));
});

describe('redact_typed', () => {
  it.each([
    ['a short key inside a word stays', 'body: key: expected string', 'x', 'body: key: expected string'],
    ['a short key as a whole token goes', 'key x was refused', 'x', 'key [redacted] was refused'],
    ['a short key beside punctuation goes', 'refused "abc12" (abc12)', 'abc12', 'refused "[redacted]" ([redacted])'],
    ['a short key with regexp characters', 'bad a.b* here, not aXb', 'a.b*', 'bad [redacted] here, not aXb'],
    ['a short key next to a dash stays', 'pre-abc1 only', 'abc1', 'pre-abc1 only'],
    ['a 7-character key inside a word stays', 'xsecret7x', 'secret7', 'xsecret7x'],
    ['an 8-character key goes even inside a word', 'xsecret78x and secret78', 'secret78', 'x[redacted]x and [redacted]'],
    ['a long key every time', 'bad sk-test-9f8e7d; sk-test-9f8e7d', 'sk-test-9f8e7d', 'bad [redacted]; [redacted]'],
    ['the trimmed value too', 'rejected sk-test-9f8e7d', ' sk-test-9f8e7d ', 'rejected [redacted]'],
    ['nothing for a blank value', 'no key given', '  ', 'no key given'],
  ])('%s', (_name, text, secret, want) => {
    expect(redact_typed(text, secret)).toBe(want);
  });
});

describe('texts that hold a key', () => {
  it.each<[string, boolean]>([
    ['my key is sk-ant-api03-abcdefghijklmnop', true],
    ['use ghp_abcdefghijklmnopqrstuvwx123 for the shop', true],
    ['glpat-abcdefghijklmnop1234', true],
    ['the payments key sk_live_51HxAbCdEfGhIjKlMn', true],
    ['AKIAIOSFODNN7EXAMPLE is the deploy key', true],
    ['token: 8f2c1d', true],
    ['Authorization: Bearer abc.def.ghi', true],
    ['password = hunter2!', true],
    ['the token is in the vault, the password manager has the rest', false],
    ['123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw', true],
    ['paste this: Zq81hKpT3mXvB7wLcN2rYd5sJ0fGaE9u', true],
    ['I prefer tabs over spaces and short commit messages', false],
    ['the docs live at https://github.com/owner/some-long-repository-name/blob/main', false],
    ['release commit 4f336422d5a9c1b7e0f8a6b3c2d1e0f9a8b7c6d5', false],
    ['ana@example.com answers billing questions', false],
  ])('%s', (text, held) => {
    expect(holds_secret(text)).toBe(held);
  });
});
