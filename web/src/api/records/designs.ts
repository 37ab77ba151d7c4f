import { z } from 'zod';
import { countSchema, dateTimeSchema, nullableText, positiveIntSchema } from './common';

// Designs drafted and rendered in the sandbox, their versions and comments.

export const DESIGN_KINDS = [
  'mockup',
  'prototype',
  'landing_page',
  'slides',
  'graphic',
  'ad_creative',
  'social_image',
] as const;
export const designKindSchema = z.enum(DESIGN_KINDS);

const side = z.number().int().min(1).max(10_000);
// Absurd sizes would reach the renderer, so every side is a whole 1..10,000.
export const designSizeSchema = z.object({ name: z.string().min(1).max(40), width: side, height: side });
export type DesignSize = z.infer<typeof designSizeSchema>;

export const designTargetSchema = z.object({
  selector: nullableText,
  tag: nullableText.default(null),
  text: nullableText.default(null),
  rect: z.object({ x: z.number(), y: z.number(), width: z.number().min(0), height: z.number().min(0) }),
  size: z.string(),
});
export type DesignTarget = z.infer<typeof designTargetSchema>;

export const designSchema = z.object({
  id: z.string(),
  title: z.string(),
  kind: designKindSchema,
  brief: z.string(),
  project: nullableText,
  taskId: z.string(),
  sizes: z.array(designSizeSchema),
  network: z.boolean(),
  status: z.enum(['working', 'ready', 'failed']),
  statusText: nullableText,
  current: positiveIntSchema.nullable(),
  versions: countSchema,
  openComments: countSchema,
  thumbnail: nullableText,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type Design = z.infer<typeof designSchema>;

export const designVersionSchema = z.object({
  number: positiveIntSchema,
  source: z.enum(['generate', 'edit', 'comments', 'revert', 'fix']),
  instruction: z.string(),
  target: designTargetSchema.nullable(),
  parent: positiveIntSchema.nullable(),
  model: nullableText,
  htmlArtifactId: z.string(),
  cropArtifactId: nullableText.default(null),
  shots: z.array(
    z.object({ size: z.string(), width: countSchema, height: countSchema, artifactId: z.string() }),
  ),
  checks: z.object({
    rendered: z.boolean(),
    error: nullableText,
    axe: z.array(
      z.object({
        id: z.string(),
        impact: z.enum(['minor', 'moderate', 'serious', 'critical']).nullable(),
        help: z.string(),
        nodes: countSchema,
        targets: z.array(z.string()),
      }),
    ),
    consoleErrors: z.array(z.string()),
    blockedHosts: z.array(z.string()),
  }),
  critique: nullableText,
  critiqueNote: nullableText.default(null),
  note: nullableText.default(null),
  pdfArtifactId: nullableText.default(null),
  createdAt: dateTimeSchema,
});
export type DesignVersion = z.infer<typeof designVersionSchema>;

export const designCommentSchema = z.object({
  id: z.string(),
  version: positiveIntSchema,
  target: designTargetSchema.nullable(),
  text: z.string(),
  author: z.string(),
  resolvedIn: positiveIntSchema.nullable(),
  resolved: z.boolean(),
  createdAt: dateTimeSchema,
});
export type DesignComment = z.infer<typeof designCommentSchema>;

export const designDetailSchema = z.object({
  design: designSchema,
  versions: z.array(designVersionSchema),
  comments: z.array(designCommentSchema),
  designSystem: z
    .object({
      sources: z.array(z.string()),
      tokens: z.array(z.unknown()),
      fonts: z.array(z.unknown()),
      components: z.array(z.unknown()),
      provided: z.boolean(),
    })
    .nullable(),
  exports: z.array(
    z.object({
      kind: z.enum(['repo', 'handoff']),
      version: positiveIntSchema,
      taskId: z.string(),
      createdAt: dateTimeSchema,
    }),
  ),
});
export type DesignDetail = z.infer<typeof designDetailSchema>;
