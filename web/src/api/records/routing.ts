import { z } from 'zod';
import { modelRefSchema } from './common';

export const autoObjectiveSchema = z.object({
  goal: z.enum(['standard', 'efficiency', 'speed', 'precision', 'balanced', 'custom']),
  weights: z
    .object({ efficiency: z.number(), speed: z.number(), precision: z.number() })
    .optional(),
});
export type AutoObjective = z.infer<typeof autoObjectiveSchema>;

export const coderHarnessSchema = z.enum(['claude-code', 'hermes', 'pi', 'vantrel', 'auto']);

/** How a session picks its coder when it has no model of its own. */
export const sessionRoutingSchema = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('order'), order: z.array(modelRefSchema) }),
  z.object({ kind: z.literal('auto'), objective: autoObjectiveSchema }),
]);
export type SessionRouting = z.infer<typeof sessionRoutingSchema>;
