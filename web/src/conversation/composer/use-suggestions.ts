import { useMemo } from 'react';

import { shell_info } from '../../desktop/shell';
import { useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { SLASH_COMMANDS, slash_suggestions, type PlaybookRef, type SlashSuggestion } from '../input/classify';
import { keybindings_text } from '../input/key-actions';
import { parse_keybindings } from '../input/keybindings';
import { mention_at, mention_suggestions, type MentionSuggestion } from '../input/mentions';
import type { GoToTable } from './go-to';

/**
 * What the box offers for what is typed: commands after a leading slash, files and tickets after
 * an @, each fetched only while it is asked for; and the input settings with their key problems.
 */
export function useSuggestions({ value, caret, repo, online, goTo }: { value: string; caret: number; repo: string | null; online: boolean; goTo: GoToTable }) {
  const store = useVantrelStore();
  const settings = useKeyedQuery(online ? 'input-settings' : null, async (s) => s.api.inputSettings(), { remember: true });
  const keyText = keybindings_text(settings.data?.keybindings);
  const keyProblems = useMemo(
    () => (keyText === null ? [] : parse_keybindings(keyText, { shell: shell_info() !== null }).problems),
    [keyText],
  );
  const slashOn = /^\s*\/[A-Za-z0-9_.:-]*$/.test(value);
  const playbooks = useKeyedQuery(online && slashOn && repo ? `playbooks:${repo}` : null, async (s) => s.api.listPlaybooks(repo ?? undefined));
  const mention = mention_at(value, caret);
  const files = useKeyedQuery(online && mention && repo ? `repo-files:${repo}` : null, async (s) => s.api.listRepoFiles(repo!));
  const tickets = useKeyedQuery(online && mention && store.offers('listTickets') ? 'mention-tickets' : null, async (s) =>
    s.api.listTickets({ status: 'active', limit: 200 }),
  );
  const commands: SlashSuggestion[] = useMemo(() => {
    if (!slashOn) return [];
    const refs: PlaybookRef[] = (playbooks.data?.playbooks ?? []).map((p) => ({ name: p.name, description: p.description, inputs: p.inputs }));
    const fromPlaybooks = slash_suggestions(value, [], refs);
    const builtIn = slash_suggestions(value, [...SLASH_COMMANDS, ...goTo.list.map((g) => ({ name: g.name, usage: '', description: g.description }))]);
    return [...fromPlaybooks, ...builtIn];
  }, [slashOn, value, playbooks.data, goTo]);
  const mentionQuery = mention?.query ?? null;
  const mentions: MentionSuggestion[] = useMemo(() => {
    if (mentionQuery === null) return [];
    const list = (tickets.data?.tickets ?? []).map((t) => ({ number: t.number, subject: t.subject }));
    return mention_suggestions(mentionQuery, { tickets: list, files: files.data?.files ?? [] });
  }, [mentionQuery, tickets.data, files.data]);
  return { settings: settings.data, keyProblems, commands, mentions };
}
