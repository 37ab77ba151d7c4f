import type { Task } from '../../model/records';
import { PromptInput } from '../input/prompt-input';

/** What stands under a session's thread: the box for the next turn. */
export function SessionFooter({ session }: { session: Task }) {
  return <PromptInput session={session} label="Reply to this session" />;
}
