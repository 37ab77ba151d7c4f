import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { redact_secret, SecretField, useSecret } from './secret-field';

const KEY = 'sk-test-9f8e7d';

function Form({ save }: { save: (v: string) => Promise<void> }) {
  const secret = useSecret();
  const [error, setError] = useState<string | null>(null);
  const [shown, setShown] = useState(true);
  return (
    <>
      {shown && <SecretField label="API key" value={secret.value} onChange={secret.set} error={error} />}
      <output data-testid="held">{secret.value}</output>
      <button
        onClick={() =>
          void secret.submit(save).then(
            () => setError(null),
            (e: Error) => setError(`Could not save: ${e.message}`),
          )
        }
      >
        Save
      </button>
      <button onClick={() => setShown(false)}>Hide</button>
    </>
  );
}

const type = (v: string) => fireEvent.change(screen.getByLabelText('API key'), { target: { value: v } });

describe('redact_secret', () => {
  it.each([
    ['every occurrence', `bad ${KEY}; ${KEY}`, KEY, 'bad [redacted]; [redacted]'],
    ['the trimmed value too', `rejected ${KEY}`, ` ${KEY} `, 'rejected [redacted]'],
    ['nothing for an empty value', 'no key given', '', 'no key given'],
  ])('replaces %s', (_, text, secret, want) => {
    expect(redact_secret(text, secret)).toBe(want);
  });
});

describe('SecretField', () => {
  afterEach(() => localStorage.clear());

  it('is a nameless password field browsers neither fill nor remember', () => {
    render(<SecretField label="API key" value="" onChange={() => {}} />);
    const input = screen.getByLabelText('API key');
    expect(input).toHaveAttribute('type', 'password');
    expect(input).toHaveAttribute('autocomplete', 'new-password');
    expect(input).not.toHaveAttribute('name');
  });

  it('clears the value once saved and keeps it out of storage and the console', async () => {
    const log = vi.spyOn(console, 'log');
    const save = vi.fn(async () => {});
    render(<Form save={save} />);
    type(KEY);
    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(save).toHaveBeenCalledWith(KEY);
    expect(screen.getByLabelText('API key')).toHaveValue('');
    expect(screen.getByTestId('held')).toHaveTextContent('');
    const stored = [...Array(localStorage.length).keys()].map((i) => localStorage.getItem(localStorage.key(i)!)).join();
    expect(stored).not.toContain(KEY);
    expect(location.href).not.toContain(KEY);
    expect(log.mock.calls.flat().join()).not.toContain(KEY);
    log.mockRestore();
  });

  it('keeps the value after a failure and shows the failure without it', async () => {
    render(<Form save={async (v) => Promise.reject(new Error(`key ${v} was refused`))} />);
    type(KEY);
    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(screen.getByRole('alert')).toHaveTextContent('Could not save: key [redacted] was refused');
    expect(screen.getByRole('alert').textContent).not.toContain(KEY);
    expect(screen.getByLabelText('API key')).toHaveValue(KEY);
  });

  it('redacts a failure text handed in from elsewhere', () => {
    render(<SecretField label="API key" value={KEY} onChange={() => {}} error={`echoed ${KEY}`} />);
    expect(screen.getByRole('alert')).toHaveTextContent('echoed [redacted]');
  });

  it('drops the owner’s value when the field leaves the page', () => {
    render(<Form save={async () => {}} />);
    type(KEY);
    expect(screen.getByTestId('held')).toHaveTextContent(KEY);
    fireEvent.click(screen.getByText('Hide'));
    expect(screen.getByTestId('held')).toHaveTextContent('');
  });
});
