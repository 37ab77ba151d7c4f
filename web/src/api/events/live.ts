import { z } from 'zod';
import { dateTimeSchema } from '../records/common';
import { replyDeltaSchema } from './progress';

/** Unnumbered text of an answer as it grows; never replayed. */
export const liveMessageSchema = z.object({
  live: z.literal(true),
  at: dateTimeSchema,
  type: z.literal('step.progress'),
  data: z.object({ taskId: z.string(), stepId: z.string(), message: replyDeltaSchema }),
});
export type LiveMessage = z.infer<typeof liveMessageSchema>;
