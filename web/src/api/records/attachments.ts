import { z } from 'zod';

export const IMAGE_MEDIA_TYPES = ['image/png', 'image/jpeg', 'image/webp', 'image/gif'] as const;
export const DOCUMENT_MEDIA_TYPES = [
  'application/pdf',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  'application/vnd.openxmlformats-officedocument.presentationml.presentation',
  'application/vnd.oasis.opendocument.text',
  'application/vnd.oasis.opendocument.spreadsheet',
  'application/vnd.oasis.opendocument.presentation',
  'application/epub+zip',
  'application/rtf',
  'application/zip',
  'application/gzip',
  'application/x-tar',
  'message/rfc822',
  'text/plain',
  'text/markdown',
  'text/csv',
  'text/tab-separated-values',
  'text/html',
  'application/json',
  'application/xml',
  'application/yaml',
  'image/svg+xml',
  'image/tiff',
] as const;
export const attachmentMediaTypeSchema = z.enum([...IMAGE_MEDIA_TYPES, ...DOCUMENT_MEDIA_TYPES]);

export const MAX_ATTACHMENT_BYTES = 1_048_576;

/** Bytes a base64 text decodes to, from its length and padding alone. */
export function base64_decoded_size(data: string): number {
  const whole = Math.floor((data.length * 3) / 4);
  if (data.endsWith('==')) return whole - 2;
  if (data.endsWith('=')) return whole - 1;
  return whole;
}

export const attachmentSchema = z.strictObject({
  name: z
    .string()
    .trim()
    .min(1)
    .max(100)
    .regex(/^[^/\\\0]+$/, 'a file name, no path'),
  mediaType: attachmentMediaTypeSchema,
  data: z
    .string()
    .min(4)
    .max(1_398_104)
    .regex(/^[A-Za-z0-9+/]+={0,2}$/, 'base64')
    .refine((data) => base64_decoded_size(data) <= MAX_ATTACHMENT_BYTES, {
      message: `An attachment may be at most ${MAX_ATTACHMENT_BYTES / 1024} KiB`,
    }),
});
export type Attachment = z.infer<typeof attachmentSchema>;

export const attachmentsSchema = z.array(attachmentSchema).max(4);
