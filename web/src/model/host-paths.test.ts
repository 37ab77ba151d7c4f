import { describe, expect, it } from 'vitest';

import { check_host_folder, type FolderUse } from './host-paths';

const HOME = 'Your home folder is always refused; choose a folder inside it.';
const CREDENTIAL = 'Credential folders such as .ssh are always refused.';
const OWN = 'Vantrel’s own folder is always refused.';
const FULL = 'Enter the folder’s full path, starting with /.';

describe('folders handed to tasks', () => {
  it.each<[string, FolderUse, string | null, string | null]>([
    ['/home/ana/code/app', 'trust', '/home/ana/.vantrel', null],
    ['/srv/data/', 'lend', null, null],
    ['/opt/sdk/../sdk-2', 'lend', null, null],
    ['/', 'trust', null, '“/” is the whole computer: choose Whole computer as the trust level instead.'],
    ['//', 'lend', null, '“/” is the whole computer, which is always refused.'],
    ['/home/ana/code/../../..', 'trust', null, '“/” is the whole computer: choose Whole computer as the trust level instead.'],
    ['/home/ana', 'trust', null, HOME],
    ['/home/ana/', 'lend', null, HOME],
    ['/home', 'trust', null, HOME],
    ['/root', 'trust', null, HOME],
    ['/Users/ana', 'lend', null, HOME],
    ['/data/me', 'trust', '/data/me/.vantrel', HOME],
    ['~', 'lend', null, HOME],
    ['/home/ana/.ssh', 'trust', null, CREDENTIAL],
    ['/home/ana/.ssh/keys', 'lend', null, CREDENTIAL],
    ['~/.ssh', 'lend', null, CREDENTIAL],
    ['/home/ana/.config/gcloud', 'trust', null, CREDENTIAL],
    ['/home/ana/.vantrel', 'trust', null, OWN],
    ['/srv/vantrel-home/logs', 'lend', '/srv/vantrel-home', OWN],
    ['code/app', 'trust', null, FULL],
    ['~/code/app', 'lend', null, FULL],
    ['../../etc', 'lend', null, FULL],
    ['code/app', 'checkout', null, 'Enter the checkout’s full path, like /home/you/code/app.'],
    ['/home/ana/code/app', 'checkout', null, null],
    ['   ', 'trust', null, null],
  ])('%s to %s (own folder %s)', (path, use, own, refusal) => {
    expect(check_host_folder(path, use, own)).toBe(refusal);
  });
});
