import { useMemo, useState } from 'react';
import { useNow } from '../../store/hooks';
import { line_diff, with_context, type DiffRow } from '../../model/line-diff';
import type { BlockOf } from '../../model/thread-block';
import { Glyph } from '../../ui';
import { agent_call, call_detail, call_edit, call_status, CALL_STATUS_TONES, parse_args, todo_list, tool_name, tool_target, type CallEdit } from '../../model/tool-calls';
import { highlight_lines, useColoured } from '../renderers/highlight';
import { language_for_path } from '../renderers/languages';
import { delegation_text, delivered_name, is_todo_tool, model_with_tier, outcome_text } from './texts';
import { visible_text } from '../../model/text/visible-text';

type ToolBlock = BlockOf<'tool'>;

export const TOOL_TEXT_MAX = 4_000;
const PREVIEW_ROWS = 12;
const LIVE_LINES = 8;

export const cut_text = (text: string) => (text === '' ? '(empty)' : text.length > TOOL_TEXT_MAX ? `${text.slice(0, TOOL_TEXT_MAX)}\n…` : text);
const EXIT_PREFIX = /^\[[^\]\n]*exit code \d+[^\]\n]*\]\n?/i;
const SHELL_TOOLS = new Set(['Bash', 'bash', 'shell', 'run_command']);

export function open_file_event(taskId: string, path: string) {
  window.dispatchEvent(new CustomEvent('vantrel:open-file', { detail: { taskId, origin: 'delivered', path } }));
}

export function open_browser_event(taskId: string) {
  window.dispatchEvent(new CustomEvent('vantrel:open-browser', { detail: taskId }));
}

/** One argument's value: inline code, or a block when it is long or spans lines. */
function ArgValue({ value }: { value: unknown }) {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  if (text.includes('\n') || text.length > 90) return <pre className="tool__value">{cut_text(text)}</pre>;
  return <code className="tool__value">{text}</code>;
}

function ToolBody({ block }: { block: ToolBlock }) {
  const args = parse_args(block.call.args) as unknown;
  const name = tool_name(block.call.name);
  const shell = SHELL_TOOLS.has(name);
  const entries = args && typeof args === 'object' && !Array.isArray(args) ? Object.entries(args) : null;
  const out = block.result ? (shell ? block.result.preview.replace(EXIT_PREFIX, '') : block.result.preview) : null;
  return (
    <div className="tool__body">
      <h4 className="tool__label">Arguments</h4>
      <dl className="tool__args">
        {entries ? (
          entries.map(([k, v]) => (
            <div key={k} className="tool__arg">
              <dt>{k}</dt>
              <dd><ArgValue value={v} /></dd>
            </div>
          ))
        ) : (
          <div className="tool__arg">
            <dt>input</dt>
            <dd><ArgValue value={block.call.args} /></dd>
          </div>
        )}
      </dl>
      {out !== null && (
        <>
          <h4 className="tool__label">{`${shell ? 'Output' : 'Result'}${block.result?.ok === false ? ' (failed)' : ''}`}</h4>
          <pre className="tool__out">{cut_text(out)}</pre>
        </>
      )}
    </div>
  );
}

function colour_rows(rows: readonly DiffRow[], language: string | null): string[] {
  const oldIdx: number[] = [];
  const newIdx: number[] = [];
  rows.forEach((r, i) => {
    if (r.op === 'del' || r.op === 'context') oldIdx.push(i);
    if (r.op === 'add' || r.op === 'context') newIdx.push(i);
  });
  const text = (i: number) => (rows[i] as { text: string }).text;
  const html = new Array<string>(rows.length).fill('');
  const oldHtml = highlight_lines(oldIdx.map(text), language);
  const newHtml = highlight_lines(newIdx.map(text), language);
  oldIdx.forEach((i, k) => (html[i] = oldHtml[k] ?? ''));
  newIdx.forEach((i, k) => {
    if (rows[i]!.op === 'add') html[i] = newHtml[k] ?? '';
  });
  return html;
}

/** The lines an edit changes, with a little context, coloured as the file's language. */
export function EditPreview({ preview, write }: { preview: CallEdit; write: boolean }) {
  const rows = useMemo(() => {
    const out: DiffRow[] = [];
    preview.changes.forEach((c, i) => {
      if (i > 0) out.push({ op: 'gap' });
      out.push(...with_context(line_diff(c.before, c.after)));
    });
    return out;
  }, [preview]);
  const language = useColoured(language_for_path(preview.path));
  const html = useMemo(() => colour_rows(rows, language), [rows, language]);
  const [all, setAll] = useState(false);
  const shown = all ? rows : rows.slice(0, PREVIEW_ROWS);
  const label = `${write ? 'Wrote' : 'Edited'} ${preview.path}: +${preview.added} −${preview.removed}`;
  return (
    <div className="edit" role="group" aria-label={label}>
      <table className="edit__table">
        <tbody>
          {shown.map((r, i) =>
            r.op === 'gap' ? (
              <tr key={i} className="edit__gap"><td colSpan={2}>⋯</td></tr>
            ) : (
              <tr key={i} className={`edit__row edit__row--${r.op}`}>
                <td className="edit__sign" aria-hidden>{r.op === 'add' ? '+' : r.op === 'del' ? '-' : ' '}</td>
                {/* colouring output: escaped text with the colouring library's spans only */}
                <td className="edit__code" dangerouslySetInnerHTML={{ __html: html[i] ?? '' }} />
              </tr>
            ),
          )}
        </tbody>
      </table>
      {rows.length > PREVIEW_ROWS && (
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={() => setAll((a) => !a)}>
          {all ? 'Show less' : `Show all ${rows.length} lines`}
        </button>
      )}
    </div>
  );
}

const STATUS_WORDS = { ok: 'ok', failed: 'failed', running: 'running', waiting: 'no result' } as const;

export function ToolItem({ block, running, chat, taskId }: { block: ToolBlock; running: boolean; chat: boolean; taskId: string }) {
  // only a call without a result reads the clock
  const now = useNow(block.result ? null : running ? 1_000 : 60_000);
  const status = call_status(block, running);
  const tone = CALL_STATUS_TONES[status];
  const name = tool_name(block.call.name);
  const detail = call_detail(block, running, now);

  if (is_todo_tool(block.call.name)) {
    return (
      <div className={`tool tool--todo tone-${tone}`}>
        <span className="tool__name">Update Todos</span>
        <ul className="todo" aria-label="To-do list">
          {todo_list(block.call).map((t, i) => (
            <li key={i} className={t.status === 'completed' ? 'tone-success' : t.status === 'in_progress' ? 'tone-info' : undefined}>
              <span aria-hidden>{t.status === 'completed' ? '☒' : '☐'}</span> {t.content}
              <span className="v-sr-only">{t.status === 'completed' ? ' (done)' : t.status === 'in_progress' ? ' (in progress)' : ''}</span>
            </li>
          ))}
        </ul>
      </div>
    );
  }

  if (block.delegation || name === 'delegate') {
    const { task, kind } = delegation_text(block.call.args);
    const outcome = block.delegation?.outcome ?? null;
    const dstatus = outcome ? (outcome.ok ? 'done' : 'failed') : status;
    const model = outcome?.model ? ` · ${model_with_tier(outcome.model, outcome.tier)}` : '';
    return (
      <details className={`tool tool--delegate tone-${outcome ? (outcome.ok ? 'success' : 'danger') : tone}`}>
        <summary>
          <span className="tool__name">Delegate</span> <span className="tool__kind">{kind}</span>
          {model}
          <span className="v-sr-only">{` ${dstatus}`}</span>
          <span className="tool__task">{task}</span>
          <span className="tool__result"><Glyph text="⎿" /> {outcome ? outcome_text(outcome) : status === 'running' ? 'A subagent is working on it…' : 'No result'}</span>
        </summary>
        {outcome && (
          <div className="tool__body">
            <h4 className="tool__label">Summary</h4>
            <p>{outcome.summary || '(none)'}</p>
            {outcome.tests.length > 0 && (
              <ul aria-label="Subagent checks">
                {outcome.tests.map((t, i) => (
                  <li key={i}>{t.passed ? '✓' : '✗'} <code>{t.command}</code></li>
                ))}
              </ul>
            )}
            {outcome.conflict && (
              <>
                <p className="tone-warning">Not merged: conflicts with the agent’s own changes</p>
                <pre>{outcome.conflict}</pre>
              </>
            )}
          </div>
        )}
      </details>
    );
  }

  if (name === 'Agent' || name === 'Task') {
    const a = agent_call(block.call);
    return (
      <div className={`tool tool--agent tone-${tone}`}>
        <span className="tool__name">Agent</span> <span className="tool__kind">{`${a.kind} · ${a.model ?? 'default model'}`}</span>
        <p className="tool__task">{a.description}</p>
        <span className="tool__result"><Glyph text="⎿" /> {detail}</span>
        {block.result && <pre className="tool__out">{cut_text(block.result.preview)}</pre>}
      </div>
    );
  }

  const edit = call_edit(block.call);
  if (edit) {
    const failed = status === 'failed';
    return (
      <div className={`tool tool--edit tone-${tone}`}>
        <span className="tool__name">{name}</span> <span className="tool__target">{edit.path}</span>
        <span className="tool__result"><Glyph text="⎿" /> {failed ? detail : status === 'running' ? `${edit.count} · ${detail}` : edit.count}</span>
        {!failed && <EditPreview preview={edit} write={name === 'Write'} />}
      </div>
    );
  }

  const target = tool_target(block.call.args);
  const delivered = /deliver/i.test(name) && block.result?.ok ? delivered_name(block.result.preview) : null;
  const browser = /^browser/i.test(name) ? block : null;
  return (
    <div className={`tool tone-${tone}`}>
      <details className="tool__row">
        <summary>
          <span className="tool__glyph" aria-hidden>●</span>
          <span className="tool__name">{target ? (chat ? `${name} → ${target}` : `${name} (${target})`) : name}</span>
          <span className="v-sr-only">{` ${STATUS_WORDS[status]}`}</span>
          <span className="tool__result"><Glyph text="⎿" /> {detail}</span>
        </summary>
        <ToolBody block={block} />
      </details>
      {status === 'running' && block.live && (
        <pre className="tool__live" aria-label="Output so far">{block.live.split('\n').slice(-LIVE_LINES).join('\n')}</pre>
      )}
      {delivered && (
        <button type="button" className="chip tool__deliver" title="Open in the viewer" onClick={() => open_file_event(taskId, delivered.name)}>
          <span aria-hidden>▤</span> Open {visible_text(delivered.folder ? `${delivered.name}/` : delivered.name)}
        </button>
      )}
      {browser && (
        <button type="button" className="chip tool__browser" title="Open the Browser panel" onClick={() => open_browser_event(taskId)}>
          {status === 'running' ? (
            <>
              <span className="live-dot" aria-hidden /> Watch the browser
            </>
          ) : (
            'Open the browser'
          )}
        </button>
      )}
    </div>
  );
}
