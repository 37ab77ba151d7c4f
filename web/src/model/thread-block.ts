import type { Approval, Artifact, ProgressMessage, Step, Task, TaskState } from './records';

type Msg<T extends ProgressMessage['type']> = Extract<ProgressMessage, { type: T }>;

export type ToolCallMessage = Msg<'tool_call'>;
export type ToolResultMessage = Msg<'tool_result'>;

interface Common {
  key: string;
  at: string;
  stepId?: string | undefined;
  depth?: number | undefined;
}

export type ThreadBlock = Common &
  (
    | { kind: 'prompt'; task: Task }
    | { kind: 'state'; from: TaskState | null; to: TaskState; reason: string | null; general: boolean }
    | {
        kind: 'step';
        step: Step;
        maxTurns: number | null;
        live: { inputTokens: number; outputTokens: number };
      }
    | { kind: 'assistant'; text: string; parent?: string | undefined; streaming?: boolean | undefined }
    | {
        kind: 'thinking';
        turn: number;
        text: string;
        done: boolean;
        durationMs: number | null;
        truncated: boolean;
      }
    | {
        kind: 'tool';
        call: ToolCallMessage;
        result: ToolResultMessage | null;
        live?: string | undefined;
        delegation?: { id: string; outcome: Msg<'subagent'>['outcome'] | null } | undefined;
      }
    | { kind: 'subagent'; id: string; outcome: Msg<'subagent'>['outcome'] }
    | { kind: 'rate_limit'; message: Msg<'rate_limit'> }
    | { kind: 'review'; message: Msg<'review'> }
    | { kind: 'steer' | 'question' | 'note'; text: string }
    | { kind: 'finished'; message: Msg<'finished'>; showSummary: boolean }
    | { kind: 'gates' | 'diff' | 'summary' | 'artifact'; artifact: Artifact }
    | { kind: 'approval'; approval: Approval }
    | { kind: 'blocked'; host: string; port: number; count: number; allowed: boolean; private: boolean }
  );

// Some members share one shape for several kinds, so match on the kind alone.
type Narrow<B, K> = B extends { kind: infer BK } ? (K extends BK ? B & { kind: K } : never) : never;
export type BlockOf<K extends ThreadBlock['kind']> = Narrow<ThreadBlock, K>;

/** Streaming reply text of one step that the events do not cover yet. */
export interface LiveReply {
  stepId: string;
  turn: number;
  text: string;
  end: number;
  at: string;
}

/** Live replies of one task, by step id. */
export type LiveEntries = Readonly<Record<string, LiveReply>>;
