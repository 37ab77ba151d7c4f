import { describe, expect, it } from 'vitest';

import {
  build_update_diagnostics,
  can_undo_host,
  check_worker_form,
  extension_adds,
  extension_permission_lines,
  extension_scope,
  host_activity_line,
  image_banner,
  image_release_files,
  install_title,
  network_report_lines,
  push_summary,
  rule_stats,
  rule_text,
  type ImageStatusLike,
  type NetworkCheckLike,
  type WorkerForm,
} from './settings-texts';

describe('extensions', () => {
  const none = { network: [], files: { read: [], write: [] }, secrets: [], supervisorApis: [] };
  it('lists each permission, or says it needs nothing', () => {
    expect(extension_permission_lines(none)).toEqual(['Nothing beyond its own files']);
    expect(
      extension_permission_lines({ network: ['api.x.io'], files: { read: ['docs/'], write: ['out/'] }, secrets: ['x_key'], supervisorApis: ['tasks'] }),
    ).toEqual(['Reach api.x.io', 'Read files: docs/', 'Write files: out/', 'Read the vault secret x_key', 'Use the Supervisor API tasks']);
  });

  it.each([
    [{ points: ['tool'], mcpServers: ['a', 'b'], skills: 1, commands: 2, agents: 0, hooks: 1, code: [{ point: 'tool', placement: 'sandbox' }] }, 'MCP servers a, b; 1 skill folder; 2 command folders; hooks; tool code (runs in the sandbox)'],
    [{ points: ['notifier', 'channel'], mcpServers: [], skills: 0, commands: 0, agents: 3, hooks: 0, code: [] }, '3 subagent folders'],
    [{ points: ['notifier', 'channel'], mcpServers: [], skills: 0, commands: 0, agents: 0, hooks: 0, code: [] }, 'notifier, channel'],
  ])('adds %#', (c, text) => expect(extension_adds(c)).toBe(text));

  it.each([
    [{ global: true, repos: { a: false, b: true } }, 'On everywhere but a'],
    [{ global: true, repos: {} }, 'On everywhere'],
    [{ global: false, repos: { a: true, b: true, c: false } }, 'On in a, b'],
    [{ global: false, repos: { c: false } }, 'Off'],
  ])('scope %j', (e, text) => expect(extension_scope(e)).toBe(text));

  it('titles an install or an update card', () => {
    expect(install_title({ extensionId: 'x', displayName: null, version: '2.0' })).toBe('Install x 2.0');
    expect(install_title({ extensionId: 'x', displayName: 'X Tools', version: '2.0' }, '1.1')).toBe('Update X Tools 1.1 → 2.0');
  });
});

describe('rules, push and host activity', () => {
  it.each([
    [{ allowed: 3, byYou: 3, bySafety: 0 }, 'Allowed 3 times (3 by you), never refused.'],
    [{ allowed: 1, byYou: 0, bySafety: 1 }, 'Allowed once (1 by the safety check), never refused.'],
    [{ allowed: 5, byYou: 2, bySafety: 3 }, 'Allowed 5 times (2 by you, 3 by the safety check), never refused.'],
    [{ allowed: 0, byYou: 0, bySafety: 0 }, 'Allowed 0 times, never refused.'],
  ])('stats %j', (s, text) => expect(rule_stats(s)).toBe(text));

  it.each([
    ['Bash(npm run build)', 'Always allow `npm run build` in shop'],
    ['WebFetch(domain:x.io)', 'Always allow WebFetch(domain:x.io) in shop'],
  ])('rule %s', (rule, text) => expect(rule_text(rule, 'shop')).toBe(text));

  const remote = { name: 'origin', url: 'git@x:me/shop' };
  it.each([
    [{ gitHost: true, remote, rule: 'ask' as const, pushes: 'task_branch' as const }, 'Delivered as pull requests through its git host connection.'],
    [{ gitHost: false, remote, rule: 'off' as const, pushes: 'task_branch' as const }, 'Not offered after a task; /push to origin still asks.'],
    [{ gitHost: false, remote, rule: 'auto' as const, pushes: 'task_branch' as const }, 'Pushes the task’s branch to origin (git@x:me/shop) without asking.'],
    [{ gitHost: false, remote, rule: 'ask' as const, pushes: 'merged_branch' as const }, 'Pushes your branch after the local merge to origin (git@x:me/shop) after your approval.'],
    [{ gitHost: false, remote: null, rule: 'ask' as const, pushes: 'task_branch' as const }, 'No git remote: the work stays on this machine.'],
  ])('push summary %#', (p, text) => expect(push_summary(p)).toBe(text));

  it.each([
    [{ action: 'run', subject: 'make', outcome: 'ran' }, 'Ran make'],
    [{ action: 'write', subject: 'a.txt', outcome: 'snapshot', undone: true }, 'Wrote a.txt (snapshot first) · undone'],
    [{ action: 'undo', subject: 'Put back a.txt', outcome: 'undo' }, 'Put back a.txt'],
    [{ action: 'browse', subject: 'x.io', outcome: 'approved' }, 'In the browser: x.io (you allowed it)'],
    [{ action: 'read', subject: '~/.ssh', outcome: 'refused' }, 'Read ~/.ssh (refused)'],
    [{ action: 'list', subject: '/etc', outcome: 'denied' }, 'Listed /etc (not allowed)'],
  ])('host line %j', (e, text) => expect(host_activity_line(e)).toBe(text));

  it.each([
    [{ action: 'write', subject: 'a', snapshot: 's1', folder: '/w' }, true],
    [{ action: 'write', subject: 'a', snapshot: 's1', folder: '/w', undone: true }, false],
    [{ action: 'write', subject: 'a', snapshot: null, folder: '/w' }, false],
  ])('undo of %j allowed: %s', (e, ok) => expect(can_undo_host(e)).toBe(ok));
});

describe('worker form', () => {
  const form = (over: Partial<WorkerForm>): WorkerForm => ({
    name: ' Ada ',
    type: 'coder',
    models: {},
    projects: ['shop'],
    instructions: ' be brief ',
    paused: false,
    ...over,
  });

  it.each<[Partial<WorkerForm>, Record<string, string>]>([
    [{ name: '  ' }, { name: 'Give the worker a name' }],
    [{ name: 'x'.repeat(41) }, { name: 'At most 40 characters' }],
    [{ type: '' }, { type: 'Pick what kind of worker it is' }],
    [
      { models: { coder: { primary: 'box:qwen', fallbacks: 'box:llama, local model' } } },
      { 'models.coder': '"local model" should look like endpoint:model, claude or claude@account' },
    ],
    [{ models: { coder: { primary: 'claude@a-very-long-account-name-x', fallbacks: '' } } }, { 'models.coder': '"claude@a-very-long-account-name-x" should look like endpoint:model, claude or claude@account' }],
    [{ models: { coder: { primary: 'llama', fallbacks: '' } } }, { 'models.coder': '"llama" should look like endpoint:model, claude or claude@account' }],
    [{ models: { coder: { primary: 'claude@bad.name:opus', fallbacks: '' } } }, { 'models.coder': '"claude@bad.name:opus" should look like endpoint:model, claude or claude@account' }],
  ])('refuses %j', (over, errors) => expect(check_worker_form(form(over))).toEqual({ ok: false, errors }));

  it('builds the request: trimmed, fallbacks split, avatar only when drawn', () => {
    const plain = check_worker_form(form({ models: { coder: { primary: 'claude@work:opus', fallbacks: ' claude , box:qwen3:30b,, claude-code@box:qwen3 ' }, planner: { primary: '', fallbacks: 'x' } } }));
    expect(plain).toEqual({
      ok: true,
      request: {
        name: 'Ada',
        type: 'coder',
        models: { coder: { primary: 'claude@work:opus', fallback: ['claude', 'box:qwen3:30b', 'claude-code@box:qwen3'] } },
        projects: ['shop'],
        instructions: 'be brief',
        paused: false,
      },
    });
    const drawn = check_worker_form(form({ skin: 'teal', colour: 'blue' }));
    expect(drawn.ok && drawn.request.avatar).toEqual({ glyph: 'A', color: 'blue', skin: 'teal', accessory: null });
  });
});

describe('sandbox images', () => {
  const status = (over: Partial<ImageStatusLike>): ImageStatusLike => ({
    phase: 'ready',
    missing: [],
    detail: 'Downloading the sandbox image',
    bytesDone: 0,
    bytesTotal: 0,
    error: null,
    ...over,
  });
  it.each<[Partial<ImageStatusLike>, object | null]>([
    [{}, null],
    [{ phase: 'failed' }, null],
    [{ phase: 'failed', error: 'disk full' }, { tone: 'danger', text: 'disk full', action: 'retry', percent: null }],
    [{ phase: 'downloading', bytesDone: 999, bytesTotal: 1000 }, { tone: 'info', percent: 99, action: null }],
    [{ phase: 'downloading', bytesDone: 5000, bytesTotal: 1000 }, { percent: 100 }],
    [{ phase: 'downloading', bytesDone: 5000, bytesTotal: 0 }, { tone: 'info', percent: null }],
    [{ phase: 'loading', bytesDone: 5, bytesTotal: 10 }, { tone: 'info', percent: null }],
    [{ phase: 'retrying', missing: ['sandbox'] }, { tone: 'warning', action: 'retry' }],
    [{ phase: 'disabled', outdated: true }, { tone: 'warning', action: 'enable' }],
    [{ phase: 'waiting_runtime', missing: ['sandbox'] }, null],
  ])('banner of %j', (over, banner) => {
    const got = image_banner(status(over));
    if (banner === null) expect(got).toBeNull();
    else expect(got).toMatchObject(banner);
  });

  it.each([
    ['linux-arm64', 'arm64'],
    ['x64', 'amd64'],
  ])('release files on %s', (arch, name) => {
    expect(image_release_files('1.4.0', arch, 'https://dl.example/')).toEqual([
      'https://dl.example/images/latest/images.json',
      'https://dl.example/images/latest/images.json.sig',
      `https://dl.example/images/latest/sandbox-1.4.0-${name}.tar.gz`,
      `https://dl.example/images/latest/gateway-1.4.0-${name}.tar.gz`,
    ]);
  });
});

const network: NetworkCheckLike = {
  steps: [
    { title: 'DNS', status: 'ok', detail: 'dl.example', error: null, ms: 12 },
    { title: 'TLS', status: 'fail', detail: '', error: 'certificate expired', ms: null },
    { title: 'Feed', status: 'skipped', detail: 'after a failure', error: null, ms: null },
  ],
  node: '22.3.0',
  platform: 'linux',
  caMode: 'system',
  proxy: { source: 'env', https: 'http://me:secret@proxy.corp:3128', http: null },
  pac: null,
  autoSelectFamily: true,
};

describe('network report', () => {
  it('marks each step, prints the proxy without its credentials and the runtime', () => {
    expect(network_report_lines(network)).toEqual([
      '✓ DNS (12 ms): dl.example',
      '✗ TLS',
      '   → certificate expired',
      '- Feed: after a failure',
      'proxy: http://proxy.corp:3128/ from HTTPS_PROXY/HTTP_PROXY',
      'Node 22.3.0 on linux · certificates: system · IPv4/IPv6 fallback: on',
    ]);
  });

  it.each([
    [null, null, 'proxy: none (direct)'],
    [{ source: 'windows' as const, https: null, http: 'http://p:8080' }, 'http://wpad/x.pac', 'proxy: http://p:8080 from Windows settings · PAC script not used: http://wpad/x.pac'],
  ])('proxy line %#', (proxy, pac, line) => {
    expect(network_report_lines({ ...network, steps: [], proxy, pac })[0]).toBe(line);
  });
});

describe('update diagnostics', () => {
  const now = new Date('2026-05-01T12:00:00.000Z');
  it('asks everything together; a missing operation is not available, failures are reported', async () => {
    const text = await build_update_diagnostics(
      {
        about: async () => ({ version: '3.1.0', build: { commit: null }, engine: 'bundled', node: '22.3.0', platform: 'linux', imageRelease: '2026.04' }),
        imageStatus: async () => ({
          phase: 'ready',
          missing: [],
          detail: '',
          bytesDone: 0,
          bytesTotal: 0,
          error: null,
          auto: true,
          version: null,
          engine: { name: 'podman', reason: 'docker not found', warning: null },
          lastError: { at: '2026-04-30T10:00:00Z', message: 'timeout' },
        }),
        checkImageRelease: async () => {
          throw new Error('signature mismatch');
        },
        networkCheck: async () => network,
      },
      { app: '0.9.0', os: null, appUpdate: null, now, redact: (t) => t.replaceAll('proxy.corp', '[host]') },
    );
    expect(text.split('\n')).toEqual([
      'Vantrel update diagnostics',
      'Generated: 2026-05-01T12:00:00.000Z',
      'App: 0.9.0',
      'OS: unknown',
      'Supervisor: 3.1.0 (no commit, bundled, Node 22.3.0, linux)',
      '',
      '## Sandbox images',
      'loaded: 2026.04 · latest published: unknown',
      'phase: ready · auto: on · outdated: no · missing: none',
      'engine: podman · docker not found',
      'last error (2026-04-30T10:00:00Z): timeout',
      'reading the published release: signature mismatch',
      '',
      '## App update',
      'not the desktop app (no app updater)',
      '',
      '## Connection to the downloads site',
      '✓ DNS (12 ms): dl.example',
      '✗ TLS',
      '   → certificate expired',
      '- Feed: after a failure',
      'proxy: http://[host]:3128/ from HTTPS_PROXY/HTTP_PROXY',
      'Node 22.3.0 on linux · certificates: system · IPv4/IPv6 fallback: on',
      '',
      '## System checks',
      'unavailable: not available from this Supervisor',
    ]);
  });

  it('reports the app updater and a given network result, and an unreachable Supervisor', async () => {
    let asked = false;
    const text = await build_update_diagnostics(
      {
        about: async () => {
          throw new Error('Supervisor is not running');
        },
        networkCheck: async () => ((asked = true), network),
        systemChecks: async () => [{ status: 'warn', title: 'Disk', detail: '3 GB free' }],
      },
      {
        app: null,
        os: 'linux',
        appUpdate: { current: '0.9.0', phase: 'available', channel: 'beta', lastChecked: Date.parse('2026-05-01T11:00:00Z'), update: { version: '0.9.1' }, error: { message: 'feed slow' } },
        network: { ...network, steps: [] },
        now,
        redact: (t) => t,
      },
    );
    expect(asked).toBe(false);
    const lines = text.split('\n');
    expect(lines).toContain('Supervisor: Supervisor is not running');
    expect(lines).toContain('status unavailable: not available from this Supervisor');
    expect(lines).toContain('0.9.0 · available · channel beta · offered 0.9.1');
    expect(lines).toContain('last checked: 2026-05-01T11:00:00.000Z');
    expect(lines).toContain('error: feed slow');
    expect(lines).toContain('[warn] Disk: 3 GB free');
  });
});
