import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { ConfirmDialog, type ConfirmDialogProps } from './confirm-dialog';

function Opener(props: Partial<ConfirmDialogProps>) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Delete…</button>
      {open && (
        <ConfirmDialog
          title="Delete this session?"
          message="It cannot be undone."
          confirmLabel="Delete"
          onConfirm={() => setOpen(false)}
          onCancel={() => setOpen(false)}
          {...props}
        />
      )}
    </>
  );
}

function open(props: Partial<ConfirmDialogProps> = {}) {
  render(<Opener {...props} />);
  const opener = screen.getByRole('button', { name: 'Delete…' });
  opener.focus();
  fireEvent.click(opener);
  return opener;
}

describe('ConfirmDialog', () => {
  it('is a modal alert dialog named by its title and described by its body, focus on Cancel', () => {
    open();
    const dialog = screen.getByRole('alertdialog', { name: 'Delete this session?' });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog).toHaveAccessibleDescription('It cannot be undone.');
    expect(screen.getByRole('button', { name: 'Cancel' })).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Delete' })).toHaveClass('v-btn--danger');
  });

  it('leaves the focus on a field of its own that took it at opening', () => {
    open({ children: <input aria-label="Their name" autoFocus /> });
    expect(screen.getByRole('textbox', { name: 'Their name' })).toHaveFocus();
  });

  it('gives the focus back to the first opener when a dialog opened from another closes', () => {
    function Chain() {
      const [step, setStep] = useState<'none' | 'form' | 'result'>('none');
      return (
        <>
          <button onClick={() => setStep('form')}>Invite…</button>
          {step === 'form' && (
            <ConfirmDialog title="Invite" confirmLabel="Make it" onConfirm={() => setStep('result')} onCancel={() => setStep('none')}>
              <input aria-label="Their name" autoFocus />
            </ConfirmDialog>
          )}
          {step === 'result' && <ConfirmDialog title="The invite" confirmLabel="Done" onConfirm={() => setStep('none')} onCancel={() => setStep('none')} />}
        </>
      );
    }
    render(<Chain />);
    const opener = screen.getByRole('button', { name: 'Invite…' });
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Make it' }));
    expect(screen.getByRole('alertdialog', { name: 'The invite' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
    expect(opener).toHaveFocus();
  });

  it('cycles Tab and Shift+Tab over enabled controls only, skipping disabled ones', () => {
    open({
      confirmDisabled: true,
      children: (
        <>
          <input aria-label="Name" />
          <button disabled>Never</button>
        </>
      ),
    });
    const dialog = screen.getByRole('alertdialog');
    const name = screen.getByRole('textbox', { name: 'Name' });
    const cancel = screen.getByRole('button', { name: 'Cancel' });
    // Order in the page: Name, (Never), Cancel, (Delete disabled).
    fireEvent.keyDown(dialog, { key: 'Tab' });
    expect(name).toHaveFocus();
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(cancel).toHaveFocus();
    name.focus();
    fireEvent.keyDown(dialog, { key: 'Tab', shiftKey: true });
    expect(cancel).toHaveFocus();
  });

  it.each([
    ['Escape', (dialog: HTMLElement) => fireEvent.keyDown(dialog, { key: 'Escape' })],
    ['backdrop press', (dialog: HTMLElement) => fireEvent.mouseDown(dialog.parentElement!)],
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
  ])('%s cancels and the focus returns to the opener', (_, act) => {
    const opener = open();
    act(screen.getByRole('alertdialog'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it('a press inside the dialog does not cancel', () => {
    const onCancel = vi.fn();
    open({ onCancel });
    fireEvent.mouseDown(screen.getByRole('alertdialog'));
    expect(onCancel).not.toHaveBeenCalled();
  });

  it('while busy reads "Working…", refuses to confirm and ignores every way to cancel', () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    open({ busy: true, onCancel, onConfirm });
    const dialog = screen.getByRole('alertdialog');
    const confirm = screen.getByRole('button', { name: 'Working…' });
    expect(confirm).toBeDisabled();
    fireEvent.click(confirm);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent.mouseDown(dialog.parentElement!);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).not.toHaveBeenCalled();
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('shows the error as an alert and keeps confirming possible; primary tone on request', () => {
    const onConfirm = vi.fn();
    open({ error: 'The Supervisor refused', onConfirm, danger: false });
    expect(screen.getByRole('alert')).toHaveTextContent('The Supervisor refused');
    const confirm = screen.getByRole('button', { name: 'Delete' });
    expect(confirm).toHaveClass('v-btn--primary');
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });
});
