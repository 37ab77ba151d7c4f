import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { RestartNotice } from './restart-notice';

function deferred() {
  let resolve!: () => void;
  let reject!: (e: Error) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('RestartNotice', () => {
  it('says what was saved and offers no button when the client cannot restart', () => {
    render(<RestartNotice />);
    expect(screen.getByText('Saved to config.toml. Restart the Supervisor to apply it.')).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('restarts: busy while asking, then says the app reconnects', async () => {
    const d = deferred();
    let calls = 0;
    render(<RestartNotice text="Saved the port." restart={() => (calls++, d.promise)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Restart now' }));
    const busy = screen.getByText('Restarting…');
    expect(busy).toBeDisabled();
    fireEvent.click(busy);
    await act(async () => d.resolve());
    expect(calls).toBe(1);
    expect(screen.getByRole('status')).toHaveTextContent('Restarting; the app reconnects by itself.');
    expect(screen.queryByText('Restart now')).toBeNull();
    expect(screen.getByText('Saved the port.')).toBeInTheDocument();
  });

  it('reports a failed restart and lets the user try again', async () => {
    const d = deferred();
    render(<RestartNotice restart={() => d.promise} />);
    fireEvent.click(screen.getByRole('button', { name: 'Restart now' }));
    await act(async () => d.reject(new Error('not running under vantrel serve')));
    expect(screen.getByRole('status')).toHaveTextContent('Could not restart: not running under vantrel serve');
    expect(screen.getByText('Restart now')).toBeEnabled();
  });
});
