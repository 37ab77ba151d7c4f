import { z } from 'zod';
import { idSchema, trimmedText } from '../records/common';
import {
  designCommentSchema,
  designDetailSchema,
  designKindSchema,
  designSchema,
  designSizeSchema,
  designTargetSchema,
} from '../records/designs';
import { taskSchema } from '../records/task';
import { idParams, op } from './operation';

// Designs: drafted in the sandbox as one HTML page, rendered, checked, commented and exported.

const versionParams = z.object({ id: idSchema, version: z.coerce.number().int().positive() });
const commentParams = z.object({ id: idSchema, commentId: idSchema });
const versionNumber = z.number().int().positive();
const queryVersion = z.coerce.number().int().positive();

export const designsOperations = {
  listDesigns: op({
    method: 'GET',
    path: '/designs',
    summary: 'Designs, newest first',
    response: z.object({ designs: z.array(designSchema) }),
  }),
  createDesign: op({
    method: 'POST',
    path: '/designs',
    summary:
      'A new design: drafted by a model in the sandbox as one self-contained HTML page, then rendered and checked there.',
    body: z.object({
      brief: trimmedText(8000),
      kind: designKindSchema.default('mockup'),
      title: trimmedText(200).optional(),
      project: trimmedText(200).nullable().optional(),
      sizes: z.array(designSizeSchema).min(1).max(6).optional(),
      network: z.boolean().default(false),
      designSystem: z.string().max(40_000).optional(),
    }),
    response: designSchema,
  }),
  getDesign: op({
    method: 'GET',
    path: '/designs/:id',
    summary: 'A design with its versions, comments, design system and exports',
    params: idParams,
    response: designDetailSchema,
  }),
  deleteDesign: op({
    method: 'DELETE',
    path: '/designs/:id',
    summary: 'Deletes a design (its task and artifacts stay, like any task)',
    params: idParams,
    response: z.object({ deleted: z.boolean() }),
  }),
  editDesign: op({
    method: 'POST',
    path: '/designs/:id/edit',
    summary:
      'A change by chat, optionally to one element pointed at on the canvas: a new version. 409 while the design works',
    params: idParams,
    body: z.object({ instruction: trimmedText(4000), target: designTargetSchema.optional() }),
    response: designSchema,
  }),
  revertDesign: op({
    method: 'POST',
    path: '/designs/:id/versions/:version/revert',
    summary: 'A new version that is a copy of an earlier one; nothing is deleted',
    params: versionParams,
    response: designSchema,
  }),
  compareDesign: op({
    method: 'GET',
    path: '/designs/:id/compare',
    summary: 'Two versions at one size: the pixel diff and its share changed',
    params: idParams,
    query: z.object({ a: queryVersion, b: queryVersion, size: z.string().min(1).max(40).optional() }),
    response: z.object({
      a: z.number().int(),
      b: z.number().int(),
      size: z.string(),
      changedPixels: z.number().nullable(),
      ratio: z.number().nullable(),
      diffArtifactId: z.string().nullable(),
    }),
  }),
  designPdf: op({
    method: 'POST',
    path: '/designs/:id/versions/:version/pdf',
    summary:
      'The version printed to PDF by Chromium in the sandbox; kept, so a second call returns the same artifact',
    params: versionParams,
    response: z.object({ artifactId: z.string() }),
  }),
  addDesignComment: op({
    method: 'POST',
    path: '/designs/:id/comments',
    summary: 'A comment pinned to an element or a point of a version',
    params: idParams,
    body: z.object({
      text: trimmedText(2000),
      target: designTargetSchema.nullable().optional(),
      version: versionNumber.optional(),
    }),
    response: designCommentSchema,
  }),
  updateDesignComment: op({
    method: 'PUT',
    path: '/designs/:id/comments/:commentId',
    summary: 'Resolves or reopens a comment',
    params: commentParams,
    body: z.object({ resolved: z.boolean() }),
    response: designCommentSchema,
  }),
  deleteDesignComment: op({
    method: 'DELETE',
    path: '/designs/:id/comments/:commentId',
    summary: 'Deletes a comment',
    params: commentParams,
    response: z.object({ deleted: z.boolean() }),
  }),
  applyDesignComments: op({
    method: 'POST',
    path: '/designs/:id/comments/apply',
    summary: 'One new version that addresses every open comment; they are resolved with it. 400 with none open',
    params: idParams,
    response: designSchema,
  }),
  exportDesign: op({
    method: 'POST',
    path: '/designs/:id/export',
    summary:
      'Into the repo as a normal coding task, or handed off as a coding task to build it in the app: either way checks, review and approval as usual',
    params: idParams,
    body: z.object({
      kind: z.enum(['repo', 'handoff']),
      version: versionNumber.optional(),
      project: trimmedText(200).optional(),
      as: z.enum(['html', 'code']).default('html'),
      path: z
        .string()
        .trim()
        .min(1)
        .max(300)
        .regex(/^(?!\/)(?!.*\.\.)[\w ./-]+$/, 'a repo-relative path without ..')
        .optional(),
      note: z.string().trim().max(4000).optional(),
    }),
    response: taskSchema,
  }),
} as const;
