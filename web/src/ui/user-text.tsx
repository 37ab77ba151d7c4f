import { visible_text } from '../model/text/visible-text';

/**
 * A name or title someone typed (a requester, a guest, a worker): isolated, so its direction
 * cannot reorder the text around it, and with any control character shown as its escape.
 */
export function UserText({ text }: { text: string }) {
  return <bdi>{visible_text(text)}</bdi>;
}
