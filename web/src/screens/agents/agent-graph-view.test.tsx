import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { step, task } from '../../model/fixtures';
import type { Step, TaskDetail } from '../../model/records';
import { AgentGraph } from './agent-graph-view';

const T0 = Date.parse('2025-01-01T10:00:00.000Z');
const iso = (s: number) => new Date(T0 + s * 1000).toISOString();

// A running task with one parent step and many running children: nothing folds, every node is a row.
function big(n: number) {
  const t = task({ id: 't1', title: 'Big run', state: 'in_progress' });
  const steps: Step[] = [step({ id: 'root-step', taskId: 't1', kind: 'agent', role: 'coder', model: 'local:qwen', startedAt: iso(0), state: 'running', endedAt: null })];
  for (let i = 0; i < n; i += 1) {
    steps.push(step({ id: `c${i}`, taskId: 't1', kind: 'agent', role: 'coder', model: 'local:qwen', parentStepId: 'root-step', startedAt: iso(i + 1), state: 'running', endedAt: null }));
  }
  const detail = { task: t, steps, artifacts: [], approvals: [] } as unknown as TaskDetail;
  return { t, detail };
}

const drawn = (container: HTMLElement) => container.querySelectorAll('.agraph__node').length;

describe('agent graph drawing', () => {
  it('draws only the visible rows and six more on each side of a 500-step graph, following the scroll', () => {
    const { t, detail } = big(500);
    const { container } = render(<AgentGraph task={t} detail={detail} events={[]} maxRows={14} />);
    const area = container.querySelector<HTMLElement>('.agraph__area')!;
    // 14 rows of 52 px and 8 px more: rows 0-14 touch the view, then 6 below.
    expect(drawn(container)).toBe(15 + 6);
    Object.defineProperty(area, 'clientHeight', { value: 14 * 52 + 8, configurable: true });
    area.scrollTop = 200 * 52;
    fireEvent.scroll(area);
    const rows = [...container.querySelectorAll<HTMLElement>('.agraph__node')].map((n) => Number.parseInt(n.style.top, 10) / 52);
    expect(Math.min(...rows)).toBe(194);
    expect(Math.max(...rows)).toBe(200 + 14 + 6);
    expect(container.querySelector<HTMLElement>('.agraph__canvas')!.style.height).toBe(`${505 * 52}px`); // the turn, the parent step, 500 subagents and 3 stages to come
  });

  it('opens a node’s detail panel and sends "Change model for next run" to its role', () => {
    const { t, detail } = big(1);
    let asked: string | null = null;
    render(<AgentGraph task={t} detail={detail} events={[]} onChangeModel={(role) => (asked = role)} />);
    fireEvent.click(screen.getAllByRole('button', { name: /^Subagent, .*qwen, running/ })[0]!);
    const panel = screen.getByRole('region', { name: 'Agent Subagent' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Change model for next run' }));
    expect(asked).toBe('subagent');
  });

  it('unfolds the earlier steps from the root and a finished step’s subagents from its "+N"', () => {
    const t = task({ id: 't1', title: 'Done run', state: 'done', updatedAt: iso(100) });
    const steps: Step[] = Array.from({ length: 10 }, (_, i) =>
      step({ id: `s${i}`, taskId: 't1', kind: 'agent', role: 'coder', model: 'local:qwen', startedAt: iso(i * 5), endedAt: iso(i * 5 + 2), state: 'succeeded' }),
    );
    steps.push(step({ id: 'kid', taskId: 't1', kind: 'agent', role: 'coder', model: 'local:qwen', parentStepId: 's9', startedAt: iso(46), endedAt: iso(47), state: 'succeeded' }));
    const detail = { task: t, steps, artifacts: [], approvals: [] } as unknown as TaskDetail;
    const { container } = render(<AgentGraph task={t} detail={detail} events={[]} />);
    const roles = () => [...container.querySelectorAll('.agraph__role')].map((r) => r.textContent);
    expect(roles()).toEqual(['Turn 1', '6 earlier steps', 'Coder', 'Coder', 'Coder', 'Coder']);
    fireEvent.click(screen.getByRole('button', { name: 'Show 1 more' }));
    expect(roles()).toEqual(['Turn 1', '6 earlier steps', 'Coder', 'Coder', 'Coder', 'Coder', 'Subagent']);
    fireEvent.click(screen.getByRole('button', { name: /^Turn 1/ }));
    expect(roles()).toHaveLength(12);
  });
});
