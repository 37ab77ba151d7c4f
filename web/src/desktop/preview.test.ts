import { afterEach, describe, expect, it, vi } from 'vitest';

import { fake_shell } from './fake-shell.fixture';
import { preview_server, shell_preview } from './preview';

afterEach(() => vi.unstubAllGlobals());

describe('shell previews', () => {
  it('posts the whole document with its policy name and returns the address the shell serves', async () => {
    const { sent } = fake_shell({ 'POST /preview': { body: { url: '/__vantrel/preview/0a1b' } } });
    const server = preview_server();
    expect(server).toBe(shell_preview);
    await expect(server!('<!doctype html><p>hi</p>', 'html-scripts')).resolves.toBe('/__vantrel/preview/0a1b');
    expect(sent).toEqual([
      expect.objectContaining({ method: 'POST', url: '/__vantrel/shell/preview', body: { html: '<!doctype html><p>hi</p>', policy: 'html-scripts' } }),
    ]);
  });

  it('keeps frames inline outside the shell, asking nothing', () => {
    const { fetch } = fake_shell({}, false);
    expect(preview_server()).toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ['a refusal with its message', { status: 413, body: { error: 'too_large', message: 'A preview is at most 16 MiB' } }, 'A preview is at most 16 MiB'],
    ['an address outside the preview path', { body: { url: 'https://example.com/x' } }, 'The desktop shell answered 200'],
    ['a reply without an address', { body: {} }, 'The desktop shell answered 200'],
    ['a failed request', new TypeError('Load failed'), 'Load failed'],
  ])('fails with a message for the frame on %s', async (_, reply, message) => {
    fake_shell({ 'POST /preview': reply });
    await expect(shell_preview('<p>x</p>', 'design')).rejects.toThrow(message);
  });
});
