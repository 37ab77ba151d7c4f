import { describe, expect, it } from 'vitest';
import type { z } from 'zod';
import { approvalSchema } from './approval';
import { attachmentSchema, attachmentsSchema } from './attachments';
import { chatMessageSchema, chatModelSchema, chatSchema, updateChatBodySchema } from './chat';
import { modelRefSchema } from './common';
import { endpointSchema, thinkingCheckSchema, usageWindowSchema } from './models';
import {
  approvalSample,
  artifactSample,
  AT,
  attachmentSample,
  chatMessageSample,
  chatModelSample,
  chatSample,
  endpointSample,
  killSwitchSample,
  sessionSample,
  stepSample,
  taskSample,
  usageWindowSample,
} from './samples.fixture';
import { taskSessionSchema } from './session';
import { settingsValuesSchema } from './settings';
import { killSwitchSchema } from './system';
import {
  artifactSchema,
  createTaskBodySchema,
  stepSchema,
  task_session_id,
  task_turn,
  taskLimitsSchema,
  taskSchema,
} from './task';
import { subagentSettingsSchema } from './workers';

type Row = {
  name: string;
  schema: z.ZodType;
  sample: Record<string, unknown>;
  required: string;
  dateTime: string;
  defaults: Record<string, unknown>;
};

const rows: Row[] = [
  {
    name: 'Task',
    schema: taskSchema,
    sample: taskSample,
    required: 'state',
    dateTime: 'updatedAt',
    defaults: { mode: 'auto_edit', ticket: null, pullRequest: null, reviewOf: null, base: null },
  },
  {
    name: 'Step',
    schema: stepSchema,
    sample: stepSample,
    required: 'costUsd',
    dateTime: 'startedAt',
    defaults: { parentStepId: null, tier: null },
  },
  { name: 'Artifact', schema: artifactSchema, sample: artifactSample, required: 'sha256', dateTime: 'createdAt', defaults: {} },
  { name: 'Approval', schema: approvalSchema, sample: approvalSample, required: 'risk', dateTime: 'createdAt', defaults: {} },
  {
    name: 'TaskSession',
    schema: taskSessionSchema,
    sample: sessionSample,
    required: 'latestTaskId',
    dateTime: 'createdAt',
    defaults: {
      model: null,
      routing: null,
      preset: null,
      fast: false,
      bypass: false,
      bypassWeb: false,
      dirs: [],
      archivedAt: null,
    },
  },
  {
    name: 'Chat',
    schema: chatSchema,
    sample: chatSample,
    required: 'replying',
    dateTime: 'updatedAt',
    defaults: { tools: false, thinking: 'normal', activity: null },
  },
  {
    name: 'ChatMessage',
    schema: chatMessageSchema,
    sample: chatMessageSample,
    required: 'status',
    dateTime: 'createdAt',
    defaults: { toolCalls: [], files: [], memory: [] },
  },
  {
    name: 'ChatModel',
    schema: chatModelSchema,
    sample: chatModelSample,
    required: 'streams',
    dateTime: '',
    defaults: {
      tools: true,
      toolsNote: null,
      thinkingModes: ['off', 'normal', 'deep'],
      thinkingNote: null,
      thinkingStart: 'normal',
      deepNote: null,
    },
  },
  { name: 'Endpoint', schema: endpointSchema, sample: endpointSample, required: 'style', dateTime: '', defaults: {} },
  { name: 'UsageWindow', schema: usageWindowSchema, sample: usageWindowSample, required: 'vantrelShare', dateTime: 'updatedAt', defaults: {} },
  { name: 'KillSwitch', schema: killSwitchSchema, sample: killSwitchSample, required: 'engaged', dateTime: '', defaults: { removing: false } },
];

describe.each(rows)('$name', ({ schema, sample, required, dateTime, defaults }) => {
  it('reads a valid reply and fills its defaults', () => {
    expect(schema.parse(sample)).toEqual({ ...sample, ...defaults });
  });

  it('drops a member it does not know', () => {
    expect(schema.parse({ ...sample, surprise: 1 })).not.toHaveProperty('surprise');
  });

  it('rejects the reply without a required member', () => {
    const { [required]: _dropped, ...rest } = sample;
    expect(schema.safeParse(rest).success).toBe(false);
  });

  it.runIf(dateTime !== '')('refuses a date-time that is not UTC with "Z"', () => {
    expect(schema.safeParse({ ...sample, [dateTime]: '2025-03-01T10:00:00+01:00' }).success).toBe(false);
    expect(schema.safeParse({ ...sample, [dateTime]: '2025-03-01T10:00:00' }).success).toBe(false);
    expect(schema.safeParse({ ...sample, [dateTime]: '2025-03-01T10:00:00.123Z' }).success).toBe(true);
  });
});

describe('closed records refuse a member they do not list', () => {
  it.each([
    ['TaskLimits', taskLimitsSchema, { maxTurns: 3 }],
    ['SubagentSettings', subagentSettingsSchema, {}],
    ['Attachment', attachmentSchema, attachmentSample],
    ['SettingsValues', settingsValuesSchema, {}],
    ['a settings section', settingsValuesSchema.shape.limits.unwrap(), { max_turns: 5 }],
  ] as [string, z.ZodType, object][])('%s', (_name, schema, valid) => {
    expect(schema.safeParse(valid).success).toBe(true);
    expect(schema.safeParse({ ...valid, extra: true }).success).toBe(false);
  });

  it('refuses an unknown member inside a settings section as well as at the top', () => {
    expect(settingsValuesSchema.safeParse({ limits: { max_turns: 5, max_turn: 6 } }).success).toBe(false);
    expect(settingsValuesSchema.safeParse({ limit: {} }).success).toBe(false);
  });

  it('fills every subagent setting of a saved preset', () => {
    expect(subagentSettingsSchema.parse({ enabled: true })).toEqual({
      enabled: true,
      frontier: 'never',
      split: false,
      best_of: 1,
      max_depth: 2,
      max_parallel: 2,
      max_per_task: 8,
    });
  });
});

describe('a task', () => {
  it('refuses a state outside the fifteen', () => {
    expect(taskSchema.safeParse({ ...taskSample, state: 'paused' }).success).toBe(false);
  });

  it('is its own session and turn 1 until a later turn says otherwise', () => {
    const first = taskSchema.parse(taskSample);
    expect([task_session_id(first), task_turn(first)]).toEqual(['t1', 1]);
    const later = taskSchema.parse({ ...taskSample, id: 't2', sessionId: 't1', turn: 3 });
    expect([task_session_id(later), task_turn(later)]).toEqual(['t1', 3]);
  });

  it('refuses a dependency named twice', () => {
    const result = taskSchema.safeParse({ ...taskSample, dependsOn: ['a', 'a'] });
    expect(result.error?.issues[0]?.message).toBe('a dependency is named twice');
  });
});

function first_message(schema: z.ZodType, value: unknown): string | undefined {
  return schema.safeParse(value).error?.issues[0]?.message;
}

describe('the create-task body', () => {
  it('asks for a prompt or a playbook, reported on prompt', () => {
    const issue = createTaskBodySchema.safeParse({ prompt: '   ' }).error?.issues[0];
    expect([issue?.message, issue?.path]).toEqual(['A prompt or a playbook is required', ['prompt']]);
    expect(createTaskBodySchema.safeParse({ playbook: 'release-notes' }).success).toBe(true);
  });

  it('fills its defaults', () => {
    expect(createTaskBodySchema.parse({ prompt: ' go ' })).toEqual({
      prompt: 'go',
      repo: '',
      priority: 2,
      checks: [],
      labels: [],
    });
  });
});

describe('attachments', () => {
  // 1,398,104 base64 characters ending "==" decode to 1,048,576 bytes; one more byte needs "=".
  const fits = 'A'.repeat(1_398_102) + '==';
  const tooBig = 'A'.repeat(1_398_103) + '=';

  it.each([
    ['a file of exactly 1 MiB', { data: fits }, undefined],
    ['a file one byte larger', { data: tooBig }, 'An attachment may be at most 1024 KiB'],
    ['a name with a path', { name: 'a/b.png' }, 'a file name, no path'],
    ['a name with a backslash', { name: 'a\\b.png' }, 'a file name, no path'],
    ['text that is not base64', { data: 'ab$d' }, 'base64'],
  ])('%s', (_case, change, message) => {
    expect(first_message(attachmentSchema, { ...attachmentSample, ...change })).toBe(message);
  });

  it('takes at most four', () => {
    expect(attachmentsSchema.safeParse(Array(4).fill(attachmentSample)).success).toBe(true);
    expect(attachmentsSchema.safeParse(Array(5).fill(attachmentSample)).success).toBe(false);
  });
});

describe('model references', () => {
  it.each(['local:qwen3-coder:30b', 'claude', 'claude:opus', 'claude@work', 'claude@work:opus', 'claude-code@box:qwen', 'hermes@box:m', 'pi@box:m', 'codex', 'codex:gpt-5'])(
    'accepts %s',
    (ref) => {
      expect(modelRefSchema.safeParse(ref).success).toBe(true);
    },
  );

  it.each(['', 'qwen', 'local: qwen', 'claude@Work', 'x'.repeat(201)])('refuses "%s"', (ref) => {
    expect(modelRefSchema.safeParse(ref).success).toBe(false);
  });
});

describe('other defaults', () => {
  it('reads a thinking check without source or starts', () => {
    const check = { ref: 'l:m', thinks: true, offWorks: 'unknown', detail: null, checkedAt: AT };
    expect(thinkingCheckSchema.parse(check)).toMatchObject({ source: null, starts: 'normal' });
  });

  it('refuses an empty chat change', () => {
    expect(first_message(updateChatBodySchema, {})).toBe('Nothing to change');
    expect(updateChatBodySchema.safeParse({ archived: true }).success).toBe(true);
  });
});
