import { useState } from 'react';
import type { Turn } from '../../conversation/thread/turn-view';
import type { Task } from '../../model/records';
import { bash_call } from '../../model/tool-calls';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { is_bash, tools_of } from './tool-blocks';

// The Terminal tab: commands run in the task's sandbox.

interface Entry {
  command: string;
  output: string;
  status: 'done' | 'failed' | 'running';
}

export function terminal_output(r: { note: string | null; output: string; timedOut: boolean; truncated: boolean }): string {
  let out = [r.note, r.output].filter((x) => x !== null && x !== '').join('\n');
  if (r.timedOut) out += '\n(timed out)';
  else if (r.truncated) out += '\n(output cut)';
  return out;
}

export function TerminalTab({ task, blocks }: { task: Task; blocks: readonly Turn['blocks'][number][] }) {
  const store = useVantrelStore();
  const commands = tools_of(blocks).filter(is_bash).map((b) => bash_call(b, !b.result));
  const terminal = useKeyedQuery(`terminal:${task.id}:${task.state}`, (s) => s.api.taskTerminal(task.id));
  const [understood, setUnderstood] = useState(false);
  const [entries, setEntries] = useState<Entry[]>([]);
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const run = async () => {
    const command = value.trim();
    if (!command || busy) return;
    setBusy(true);
    setValue('');
    setEntries((all) => [...all, { command, output: '', status: 'running' }]);
    let done: Entry;
    try {
      const r = await store.api.runTerminalCommand(task.id, { command, acknowledged: true });
      done = { command, output: terminal_output(r), status: r.exitCode === 0 ? 'done' : 'failed' };
    } catch (e) {
      done = { command, output: error_message(e), status: 'failed' };
    }
    setEntries((all) => [...all.slice(0, -1), done]);
    setBusy(false);
  };
  const t = terminal.data;
  return (
    <div className="terminal-tab">
      {commands.length === 0 ? (
        <p className="muted">No shell commands yet. Their output streams here.</p>
      ) : (
        <div className="terminal-screen" aria-label="Agent's commands">
          {commands.map((c, i) => (
            <div key={i} className={`terminal-entry terminal-entry--${c.status}`}>
              <div className="terminal-entry__command">/workspace $ {c.command}</div>
              {c.output && <pre className="terminal-entry__output">{c.output}</pre>}
              {c.status === 'running' && <span className="terminal-cursor" aria-hidden="true">▌</span>}
            </div>
          ))}
        </div>
      )}
      {terminal.error && !t && <p className="tone-danger">{terminal.error}</p>}
      {t && t.mode === 'read_only' && <p className="muted">Read-only: {t.reason}</p>}
      {t && t.mode === 'writable' && !understood && (
        <div className="terminal-warning" role="note">
          <p>{t.warning}</p>
          <button type="button" className="v-btn v-btn--secondary v-btn--sm" onClick={() => setUnderstood(true)}>
            I understand, let me type
          </button>
        </div>
      )}
      {t && t.mode === 'writable' && understood && (
        <div className="terminal-screen terminal-screen--own">
          <p className="muted">{t.reason} Your commands are audited.</p>
          {entries.map((e, i) => (
            <div key={i} className={`terminal-entry terminal-entry--${e.status}`}>
              <div className="terminal-entry__command">you /workspace $ {e.command}</div>
              {e.output && <pre className="terminal-entry__output">{e.output}</pre>}
              {e.status === 'running' && <span className="terminal-cursor" aria-hidden="true">▌</span>}
            </div>
          ))}
          <form
            className="terminal-prompt"
            onSubmit={(e) => {
              e.preventDefault();
              void run();
            }}
          >
            <span aria-hidden="true">/workspace $ </span>
            <input aria-label="Command" value={value} disabled={busy} onChange={(e) => setValue(e.target.value)} autoComplete="off" spellCheck={false} />
          </form>
        </div>
      )}
    </div>
  );
}

// ---- diff ----
