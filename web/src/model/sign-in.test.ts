import { describe, expect, it } from 'vitest';

import { finish_address_problem, FOREIGN_SIGN_IN } from './sign-in';

const STARTED = 'https://accounts.example.com/o/oauth2/auth?client_id=x&state=abc123&redirect_uri=http%3A%2F%2F127.0.0.1%3A8123';

describe('finish_address_problem', () => {
  it.each<[string, string, string | null | undefined, string | null]>([
    ['same state', 'http://127.0.0.1:8123/?code=zz&state=abc123', STARTED, null],
    ['same state with blanks around', '  http://127.0.0.1:8123/?state=abc123&code=zz \n', STARTED, null],
    ['same state in the fragment', 'http://127.0.0.1:8123/#code=zz&state=abc123', STARTED, null],
    ['another sign-in', 'http://127.0.0.1:8123/?code=zz&state=evil', STARTED, FOREIGN_SIGN_IN],
    ['a state that only starts the same', 'http://127.0.0.1:8123/?code=zz&state=abc1234', STARTED, FOREIGN_SIGN_IN],
    ['no state at all', 'http://127.0.0.1:8123/?code=zz', STARTED, FOREIGN_SIGN_IN],
    ['not an address', 'code=zz&state=abc123', STARTED, 'Enter an http or https address.'],
    ['a script with the right state', 'javascript:alert(1)//?state=abc123', STARTED, 'Enter an http or https address.'],
    ['a script when the sign-in has no address', 'javascript:alert(1)', null, 'Enter an http or https address.'],
    ['sign-in without an address', 'http://127.0.0.1:8123/?code=zz&state=any', null, null],
    ['sign-in address without a state', 'http://127.0.0.1:8123/?code=zz', 'https://login.example.com/device', null],
  ])('%s', (_name, pasted, url, want) => {
    expect(finish_address_problem(pasted, url)).toBe(want);
  });
});
