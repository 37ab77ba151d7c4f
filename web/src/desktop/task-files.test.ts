import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';

import { fake_shell } from './fake-shell.fixture';
import { artifact_file, download_name, open_task_file, save_task_file, task_zip_file } from './task-files';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const load = () => Promise.resolve(new Uint8Array([1, 2, 3]));

describe('task file descriptions', () => {
  it('names an artifact by its path', () => {
    expect(artifact_file('a/1', 'out/report.pdf', load)).toMatchObject({
      path: '/api/v1/artifacts/a%2F1/content?download=1',
      name: 'report.pdf',
    });
  });

  it.each([
    [{}, '/api/v1/tasks/t1/files.zip', 't1-files.zip'],
    [{ origin: 'all' }, '/api/v1/tasks/t1/files.zip', 't1-files.zip'],
    [{ origin: 'agent' }, '/api/v1/tasks/t1/files.zip?origin=agent', 't1-agent-files.zip'],
    [{ origin: 'agent', dir: 'src/lib/' }, '/api/v1/tasks/t1/files.zip?origin=agent&dir=src%2Flib%2F', 't1-lib-files.zip'],
  ])('zips a task with %j', (choice, path, name) => {
    expect(task_zip_file('t1', choice, load)).toMatchObject({ path, name });
  });

  it.each([
    ['a/b\\c:d*?.txt', 'c_d__.txt'],
    ['x"<>|\u0007.log', 'x_____.log'],
    ['dir/', 'download'],
  ])('makes %j safe to download as %j', (name, out) => {
    expect(download_name(name)).toBe(out);
  });
});

describe('save_task_file', () => {
  it.each([
    [{ body: { saved: '/home/me/report.pdf' } }, '/home/me/report.pdf'],
    [{ body: { saved: null } }, null],
  ])('in the shell answers %j as %j', async (reply, out) => {
    const { sent } = fake_shell({ 'POST /save': reply });
    await expect(save_task_file(artifact_file('a1', 'report.pdf', load))).resolves.toBe(out);
    expect(sent[0]?.body).toEqual({ path: '/api/v1/artifacts/a1/content?download=1', name: 'report.pdf' });
  });

  it.each([
    [{ status: 502, body: { error: 'upstream', message: 'The Supervisor did not send the file' } }, 'The Supervisor did not send the file'],
    [{ status: 500, text: 'oops' }, 'The desktop shell answered 500'],
  ])('reports a failed save', async (reply, message) => {
    fake_shell({ 'POST /save': reply, 'POST /open': reply });
    await expect(save_task_file(artifact_file('a1', 'r', load))).rejects.toThrow(message);
    await expect(open_task_file(artifact_file('a1', 'r', load))).rejects.toThrow(message);
  });

  it('downloads in a browser and revokes the address 10 s later', async () => {
    vi.useFakeTimers();
    const { fetch } = fake_shell({}, false);
    const create = vi.fn(() => 'blob:x');
    const revoke = vi.fn();
    const saved = { create: URL.createObjectURL, revoke: URL.revokeObjectURL };
    URL.createObjectURL = create;
    URL.revokeObjectURL = revoke;
    onTestFinished(() => {
      URL.createObjectURL = saved.create;
      URL.revokeObjectURL = saved.revoke;
    });
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe('a_b.txt');
    });
    await expect(save_task_file({ path: '/p', name: 'dir/a:b.txt', load })).resolves.toBe('dir/a:b.txt');
    expect(click).toHaveBeenCalledTimes(1);
    expect(fetch).not.toHaveBeenCalled();
    vi.advanceTimersByTime(9999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:x');
  });
});
