import { is_record, shell_info, shell_json } from './shell';

/** Serves a preview's HTML from the shell and gives the address it is at. */
export type PreviewServer = (html: string, policy: 'html' | 'html-scripts') => Promise<string>;

/** The policy the shell serves a preview under, named; the shell builds the policy text itself. */
export type PreviewPolicy = 'html' | 'html-scripts' | 'design' | 'design-network';

const PREVIEW_URL = /^\/__vantrel\/preview\/[0-9a-f]+$/;

/** Hands the complete preview document to the shell and returns the address it serves it at. */
export async function shell_preview(html: string, policy: PreviewPolicy): Promise<string> {
  const reply = await shell_json('POST', '/preview', { body: { html, policy } }, (r) => is_record(r) && typeof r.url === 'string' && PREVIEW_URL.test(r.url));
  return (reply as { url: string }).url;
}

/** The shell's preview server, or null in a plain browser, where frames keep their inline document. */
export function preview_server(): PreviewServer | null {
  return shell_info() ? shell_preview : null;
}
