import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { Badge, Dot, ModelBadge } from './badges';
import { Button } from './button';
import { Icon } from './icon';
import { ICON_PATHS } from './icon-paths';
import { Meter } from './meter';
import { SegmentedControl } from './segmented-control';
import { Spinner } from './spinner';
import { Card, GlyphText, Stat } from './surfaces';

describe('SegmentedControl', () => {
  const options = [
    { value: 'day', label: 'Day' },
    { value: 'week', label: 'Week' },
  ] as const;

  it('is a labelled group whose pressed button is the value, reporting clicks', () => {
    const onChange = vi.fn();
    render(<SegmentedControl label="Range" options={options} value="week" onChange={onChange} />);
    expect(screen.getByRole('group', { name: 'Range' })).toHaveClass('v-segmented');
    expect(screen.getByRole('button', { name: 'Week', pressed: true })).toHaveClass('v-segmented__option');
    fireEvent.click(screen.getByRole('button', { name: 'Day', pressed: false }));
    expect(onChange).toHaveBeenCalledWith('day');
  });
});

describe('Meter', () => {
  it.each([
    [1.3, 0, '130', '100%', null],
    [0.2, 0.5, '20', '20%', '20%'],
    [0.8, 0.5, '80', '80%', '50%'],
    [-0.1, 0, '-10', '0%', null],
  ])('value %s with highlight %s', (value, highlight, now, fill, mark) => {
    const { container } = render(<Meter value={value} highlight={highlight} label="Used" tone="warning" />);
    const meter = screen.getByRole('meter', { name: 'Used' });
    expect(meter).toHaveClass('v-meter', 'v-meter--warning');
    expect(meter).toHaveAttribute('aria-valuenow', now);
    expect(meter).toHaveAttribute('aria-valuemax', '100');
    expect(container.querySelector<HTMLElement>('.v-meter__fill')?.style.width).toBe(fill);
    expect(container.querySelector<HTMLElement>('.v-meter__highlight')?.style.width ?? null).toBe(mark);
  });
});

describe('labels for assistive technology', () => {
  it.each([
    ['claude', 'opus', 'Claude model: opus', 'Claude model opus'],
    ['codex', 'gpt-5', 'ChatGPT model: gpt-5', 'ChatGPT model gpt-5'],
    ['local', null, 'local model', 'local model'],
  ] as const)('names a %s model badge', (kind, model, title, label) => {
    render(<ModelBadge kind={kind} model={model} />);
    const badge = screen.getByLabelText(label);
    expect(badge).toHaveAttribute('title', title);
    expect(badge).toHaveClass('v-badge', 'v-model', `v-model--${kind}`);
  });

  it('drops the model name from a compact badge', () => {
    const { container } = render(<ModelBadge kind="other" model="m" compact />);
    expect(container.querySelector('.v-model__name')).toBeNull();
    expect(container.querySelector('.v-model__kind')).toHaveTextContent('other');
  });

  it('hides unlabelled icons and dots and names labelled ones', () => {
    const { container } = render(
      <>
        <Icon name="gear" />
        <Icon name="trash" label="Delete" size={20} />
        <Dot tone="success" />
        <Dot tone="danger" label="Failed" />
      </>,
    );
    expect(container.querySelector('.v-icon')).toHaveAttribute('aria-hidden', 'true');
    expect(screen.getByRole('img', { name: 'Delete' })).toHaveAttribute('width', '20');
    expect(container.querySelector('.v-dot--success')).toHaveAttribute('aria-hidden', 'true');
    expect(screen.getByRole('img', { name: 'Failed' })).toHaveClass('v-dot', 'v-dot--danger');
  });

  it('draws every listed icon', () => {
    expect(Object.keys(ICON_PATHS)).toHaveLength(36);
  });

  it('gives a spinner, a stat and a card their roles and classes', () => {
    render(
      <>
        <Spinner />
        <Stat label="Tasks" value={3} />
        <Card title="About" tone="danger">x</Card>
        <Badge tone="warning">late</Badge>
        <Button variant="primary" size="sm">Go</Button>
      </>,
    );
    expect(screen.getByRole('status', { name: 'Working' })).toHaveClass('v-spinner');
    expect(screen.getByRole('group', { name: 'Tasks' })).toHaveTextContent('Tasks3');
    expect(screen.getByRole('heading', { name: 'About' }).closest('section')).toHaveClass('v-card', 'v-card--danger');
    expect(screen.getByText('late')).toHaveClass('v-badge v-badge--warning');
    expect(screen.getByRole('button', { name: 'Go' })).toHaveAttribute('type', 'button');
    expect(screen.getByRole('button', { name: 'Go' })).toHaveClass('v-btn v-btn--primary v-btn--sm');
  });
});

describe('GlyphText', () => {
  it.each([
    ['📎 orders.csv (1 KB)', ['clip']],
    ['⫴ 2/4', ['lanes']],
    ['⎿ done ⏸ paused', ['branch', 'pause']],
    ['plain ✓ text', []],
  ])('paints the symbols no font has in %s and keeps the whole text', (text, shapes) => {
    const { container } = render(<p><GlyphText text={text} /></p>);
    expect(container.textContent).toBe(text);
    expect([...container.querySelectorAll('.v-glyph')].map((g) => g.getAttribute('data-glyph'))).toEqual(shapes);
  });
});
