import type { Turn } from '../../conversation/thread/turn-view';
import type { BlockOf } from '../../model/thread-block';
import { tool_name } from '../../model/tool-calls';

// The tool calls of a turn's blocks, as the details pane and its tabs pick them.

export const tools_of = (blocks: readonly Turn['blocks'][number][]) => blocks.filter((b): b is BlockOf<'tool'> => b.kind === 'tool');
export const is_agent_call = (b: BlockOf<'tool'>) => tool_name(b.call.name) === 'Agent' || tool_name(b.call.name) === 'Task';
export const is_bash = (b: BlockOf<'tool'>) => tool_name(b.call.name) === 'Bash';
