import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Chart } from '../../model/usage';
import { BarChart } from './bar-chart';

const chart: Chart = {
  metric: 'money',
  series: [
    { key: 'api', label: 'Anthropic API', billing: 'api', slot: 1, estimate: false },
    { key: 'sub', label: 'Claude plan', billing: 'subscription', slot: 2, estimate: true },
  ],
  bars: [
    { key: 'd1', label: 'Dec 1', longLabel: 'Tue, Dec 1', start: '2026-12-01T00:00:00Z', values: [2, 0], total: 2 },
    { key: 'd2', label: 'Dec 2', longLabel: 'Wed, Dec 2', start: '2026-12-02T00:00:00Z', values: [1, 3], total: 4 },
  ],
  totals: [3, 3],
  total: 6,
  max: 5,
  ticks: [0, 1, 2, 3, 4, 5],
  budget: 4.5,
  summary: 'Cost per day, December 2026: $6.00 in total across 2 groups; highest Wed, Dec 2 at $4.00.',
};

describe('BarChart', () => {
  it('shows a hovered bar, its non-zero series and estimates', () => {
    const { container } = render(<BarChart chart={chart} title="Money per day" emptyText="No cost in this period" />);
    expect(screen.getByRole('img', { name: chart.summary })).toBeTruthy();
    fireEvent.mouseEnter(container.querySelectorAll('.bar-chart__slot')[0]!);
    const tip = screen.getByRole('tooltip');
    expect(tip.textContent).toContain('Tue, Dec 1 · $2.00');
    expect(within(tip).queryByText('Claude plan')).toBeNull();
    fireEvent.mouseEnter(container.querySelectorAll('.bar-chart__slot')[1]!);
    expect(screen.getByRole('tooltip').textContent).toContain('≈ $3.00');
    expect(screen.getByText('Budget $4.50')).toBeTruthy();
    expect(screen.getByText('Claude plan ≈ $3.00 estimate')).toBeTruthy();
    expect(screen.getByRole('columnheader', { name: 'Claude plan (estimate)' })).toBeTruthy();
  });

  it('selects a bar by click and by keyboard, and marks it', () => {
    const onSelect = vi.fn();
    const { container, rerender } = render(<BarChart chart={chart} title="Money per day" emptyText="" onSelect={onSelect} />);
    fireEvent.click(container.querySelectorAll('.bar-chart__slot')[1]!);
    fireEvent.click(screen.getByRole('button', { name: 'Tue, Dec 1: $2.00' }));
    expect(onSelect.mock.calls).toEqual([['d2'], ['d1']]);
    rerender(<BarChart chart={chart} title="Money per day" emptyText="" onSelect={onSelect} selected="d2" />);
    expect(container.querySelectorAll('.bar-chart__bar')[1]!.classList.contains('is-selected')).toBe(true);
    expect(screen.getByRole('button', { name: 'Wed, Dec 2: $4.00' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('is one Tab stop whose arrows walk the bars and show each one, and a redraw with fewer bars keeps it whole', () => {
    const three: Chart = { ...chart, bars: [...chart.bars, { ...chart.bars[0]!, key: 'd3', longLabel: 'Thu, Dec 3', values: [1, 0], total: 1 }] };
    const { rerender } = render(<BarChart chart={three} title="Money per day" emptyText="" onSelect={() => {}} selected="d2" />);
    const pick = (name: RegExp) => screen.getByRole('button', { name });
    // The selected bar is the stop; the others wait for the arrows.
    expect([pick(/^Tue/).tabIndex, pick(/^Wed/).tabIndex, pick(/^Thu/).tabIndex]).toEqual([-1, 0, -1]);
    act(() => pick(/^Wed/).focus());
    expect(screen.getByRole('tooltip').textContent).toContain('Wed, Dec 2 · $4.00');
    fireEvent.keyDown(pick(/^Wed/), { key: 'ArrowRight' });
    expect(document.activeElement).toBe(pick(/^Thu/));
    expect(screen.getByRole('tooltip').textContent).toContain('Thu, Dec 3');
    fireEvent.keyDown(pick(/^Thu/), { key: 'ArrowRight' });
    expect(document.activeElement).toBe(pick(/^Thu/));
    fireEvent.keyDown(pick(/^Thu/), { key: 'Home' });
    expect(document.activeElement).toBe(pick(/^Tue/));
    fireEvent.keyDown(pick(/^Tue/), { key: 'End' });
    expect([pick(/^Tue/).tabIndex, pick(/^Thu/).tabIndex]).toEqual([-1, 0]);
    // New data with two bars while the third one is shown.
    rerender(<BarChart chart={chart} title="Money per day" emptyText="" onSelect={() => {}} selected="d2" />);
    expect(pick(/^Wed/).tabIndex).toBe(0);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('draws only the empty text when nothing was spent', () => {
    const { container } = render(<BarChart chart={{ ...chart, series: [], bars: [], totals: [], total: 0 }} title="t" emptyText="No cost in this period" />);
    expect(screen.getByText('No cost in this period')).toBeTruthy();
    expect(container.querySelectorAll('svg line')).toHaveLength(0);
  });
});
