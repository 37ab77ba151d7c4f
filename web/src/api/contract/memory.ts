import { z } from 'zod';
import { idSchema } from '../records/common';
import { howtoWithTextSchema, memoryBookSchema } from '../records/projects';
import { op } from './operation';

export const memoryOperations = {
  listMemory: op({
    method: 'GET',
    path: '/memory',
    summary:
      'The caller\'s memories: the profile and every project, with the proposals waiting for review',
    response: memoryBookSchema,
  }),
  getHowto: op({
    method: 'GET',
    path: '/howtos/:slug',
    summary: 'One learned how-to with its whole file',
    params: z.object({ slug: idSchema }),
    response: howtoWithTextSchema,
  }),
} as const;
