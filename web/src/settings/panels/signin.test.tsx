import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { AppStep } from './signin-report';
import {
  BrowserCodeSignIn,
  DEVICE_FAILED,
  DEVICE_POLL_MS,
  DeviceCodeSignIn,
  signin_href,
  STEP_LIMITS_MS,
  time_limit_text,
  type BrowserSigninOps,
  type DeviceSigninOps,
} from './signin';

const OUT = { mode: 'subscription', loggedIn: false };
const IN = { mode: 'subscription', loggedIn: true, email: 'me@example.invalid', subscriptionType: 'max' };
const LOGIN = { id: 'login-1', url: 'https://claude.example.invalid/oauth?state=s3cret', expiresAt: new Date(Date.now() + 600_000).toISOString() };
const never = () => new Promise<never>(() => {});

function browser_ops(over: Partial<BrowserSigninOps> = {}): BrowserSigninOps {
  return {
    status: vi.fn(async () => OUT),
    start: vi.fn(async () => LOGIN),
    submit: vi.fn(async () => IN),
    cancel: vi.fn(async () => ({ ok: true })),
    logout: vi.fn(async () => OUT),
    ...over,
  };
}

const flush = () => act(async () => {});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('browser sign-in with a pasted code', () => {
  it.each([
    ['a line break', 'abc#def\nmore', 'The code usually has a “#” in the middle: copy all of it.'],
    ['no “#”', 'abcdef', 'The code usually has a “#” in the middle: copy all of it.'],
    ['only spaces', '   ', null],
  ])('refuses a code with %s beside the field, with Finish off and the text kept', async (_what, code, refusal) => {
    const ops = browser_ops();
    render(<BrowserCodeSignIn account={null} ops={ops} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Log in' }));
    await flush();
    const field = screen.getByLabelText('Paste the code the page shows') as HTMLTextAreaElement;
    fireEvent.change(field, { target: { value: code } });
    const finish = screen.getByRole('button', { name: 'Finish' }) as HTMLButtonElement;
    expect(finish.disabled).toBe(true);
    fireEvent.keyDown(field, { key: 'Enter' });
    await flush();
    expect(ops.submit).not.toHaveBeenCalled();
    expect(field.value).toBe(code);
    if (refusal) {
      expect(screen.getByText(refusal).id).toBe(field.getAttribute('aria-describedby'));
      expect(field.getAttribute('aria-invalid')).toBe('true');
    } else expect(field.getAttribute('aria-invalid')).toBe('false');
  });

  it('sends a trimmed code with “#” and logs the code only by its length', async () => {
    const steps: AppStep[] = [];
    const ops = browser_ops();
    render(<BrowserCodeSignIn account="work" ops={ops} onLog={(s) => steps.push(s)} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Log in' }));
    await flush();
    expect(screen.getByText('Sign in with the Claude account for “work”, then paste the code the page shows.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Paste the code the page shows'), { target: { value: '  abc#SECRETCODE  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Finish login' }));
    await flush();
    expect(ops.submit).toHaveBeenCalledWith('login-1', 'abc#SECRETCODE');
    expect(screen.getByText('Logged in as me@example.invalid (max)')).toBeTruthy();
    const log = JSON.stringify(steps);
    expect(log).not.toContain('SECRETCODE');
    expect(log).not.toContain('s3cret');
    expect(log).toContain('14 characters, with “#”');
  });

  it.each([
    ['status', { status: never }],
    ['start', { start: never }],
    ['code', { submit: never }],
  ] as const)('gives up on the %s step at its limit', async (step, over) => {
    const ops = browser_ops(over as Partial<BrowserSigninOps>);
    render(<BrowserCodeSignIn account="work" ops={ops} />);
    await flush();
    if (step !== 'status') {
      fireEvent.click(screen.getByRole('button', { name: 'Log in' }));
      await flush();
    }
    if (step === 'code') {
      fireEvent.change(screen.getByLabelText('Paste the code the page shows'), { target: { value: 'a#b' } });
      fireEvent.click(screen.getByRole('button', { name: 'Finish login' }));
      await flush();
    }
    await act(async () => vi.advanceTimersByTime(STEP_LIMITS_MS[step]));
    expect(screen.getByRole('alert').textContent).toContain(time_limit_text(step));
  });

  it('drops an answer that comes after its time limit', async () => {
    let answer: (s: typeof IN) => void = () => {};
    const ops = browser_ops({ status: () => new Promise((r) => (answer = r)) });
    render(<BrowserCodeSignIn account="work" ops={ops} />);
    await flush();
    await act(async () => vi.advanceTimersByTime(STEP_LIMITS_MS.status));
    await act(async () => answer(IN));
    expect(screen.queryByText(/Logged in/)).toBeNull();
    expect(screen.getByRole('alert').textContent).toContain('No answer from the Supervisor 120 s after asking for the login.');
  });

  it('says an extra account still reads as logged out after its code', async () => {
    const ops = browser_ops({ submit: vi.fn(async () => OUT) });
    render(<BrowserCodeSignIn account="work" ops={ops} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Log in' }));
    await flush();
    fireEvent.change(screen.getByLabelText('Paste the code the page shows'), { target: { value: 'a#b' } });
    fireEvent.click(screen.getByRole('button', { name: 'Finish login' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toMatch(/^The sign-in finished, but the account still reads as not logged in/);
  });

  it('shows a javascript: sign-in address as text, never as a link', async () => {
    const ops = browser_ops({ start: vi.fn(async () => ({ ...LOGIN, url: 'javascript:alert(document.cookie)' })) });
    render(<BrowserCodeSignIn account={null} ops={ops} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Log in' }));
    await flush();
    expect(screen.queryByRole('link', { name: 'Open the sign-in page' })).toBeNull();
    expect(screen.getByText(/^Open the sign-in page/).textContent).toContain('javascript:alert');
  });

  it.each([
    ['https://claude.example.invalid/a', 'https://claude.example.invalid/a'],
    ['http://127.0.0.1:9/login', 'http://127.0.0.1:9/login'],
    ['javascript:alert(1)', null],
    ['data:text/html,hi', null],
    ['http://localhost:3000/same', null],
  ])('%s links as %s from http://localhost:3000', (url, href) => {
    expect(signin_href(url, 'http://localhost:3000')).toBe(href);
  });
});

function device_ops(states: string[], over: Partial<DeviceSigninOps> = {}): DeviceSigninOps {
  const left = [...states];
  return {
    status: vi.fn(async () => OUT),
    start: vi.fn(async () => ({ id: 'dev-1', url: 'https://auth.example.invalid/device', code: 'QX7R-4PLM', expiresAt: LOGIN.expiresAt })),
    progress: vi.fn(async () => {
      const state = left.shift() ?? 'waiting';
      return { state, message: state === 'failed' ? null : null, status: state === 'succeeded' ? IN : null } as never;
    }),
    cancel: vi.fn(async () => ({ ok: true })),
    logout: vi.fn(async () => OUT),
    ...over,
  };
}

describe('device-code sign-in', () => {
  it('polls every 2 s while waiting and ends signed in', async () => {
    const ops = device_ops(['waiting', 'waiting', 'succeeded']);
    render(<DeviceCodeSignIn enabled ops={ops} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with ChatGPT' }));
    await flush();
    expect(screen.getByText('QX7R-4PLM')).toBeTruthy();
    for (let i = 1; i <= 3; i++) {
      await act(async () => vi.advanceTimersByTime(DEVICE_POLL_MS));
      expect(ops.progress).toHaveBeenCalledTimes(i);
    }
    await flush();
    expect(screen.getByText(/^Signed in/)).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(DEVICE_POLL_MS * 3));
    expect(ops.progress).toHaveBeenCalledTimes(3);
  });

  it('says the sign-in did not succeed when it ends otherwise', async () => {
    const ops = device_ops(['failed']);
    render(<DeviceCodeSignIn enabled ops={ops} />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with ChatGPT' }));
    await flush();
    await act(async () => vi.advanceTimersByTime(DEVICE_POLL_MS));
    expect(screen.getByRole('alert').textContent).toBe(DEVICE_FAILED);
  });

  it('waits for the Supervisor to run with the sign-in on', () => {
    render(<DeviceCodeSignIn enabled={false} ops={device_ops([])} />);
    expect(screen.getByText('Sign in once the Supervisor runs with the ChatGPT sign-in on (after its restart).')).toBeTruthy();
  });
});
