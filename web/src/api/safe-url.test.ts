import { describe, expect, it } from 'vitest';
import { safe_external_url } from './safe-url';

describe('safe_external_url', () => {
  it.each([
    ['https://example.com/a?b=1', 'https://example.com/a?b=1'],
    ['  http://127.0.0.1:8080/x ', 'http://127.0.0.1:8080/x'],
    ['HTTPS://Example.com', 'https://example.com/'],
  ])('lets %j through as %j', (text, url) => {
    expect(safe_external_url(text)).toBe(url);
  });

  it.each([
    ['a script address', 'javascript:alert(1)'],
    ['a script address with blanks', ' javascript:alert(1)'],
    ['a file', 'file:///etc/passwd'],
    ['inline data', 'data:text/html,<script>1</script>'],
    ['a relative path', '/settings'],
    ['an address without a host', 'https://'],
    ['nothing', ''],
    ['null', null],
  ])('refuses %s', (_case, text) => {
    expect(safe_external_url(text)).toBeNull();
  });
});
