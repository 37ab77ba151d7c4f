import { Component, Fragment, type ReactNode } from 'react';

import { Button } from '../ui';
import { log_to_shell } from './shell-log';
import './screen-boundary.css';

export interface ScreenBoundaryProps {
  /** What failed, in the log: a screen's or a panel's name, never user data. */
  name: string;
  /** A change (another route) lets the content try again. */
  resetKey?: string;
  /** A part that can go unseen (a banner, a toast) leaves its place empty when it fails. */
  quiet?: boolean;
  children?: ReactNode;
}

interface State {
  failure: Error | null;
  attempt: number;
  key: string | undefined;
}

const go_home = () => {
  window.location.hash = '#/';
};

// Where the throw happened, as script name, line and column: code, never user data.
const first_place = (error: unknown) =>
  error instanceof Error ? /([\w.-]+\.[cm]?[jt]sx?):(\d+):(\d+)/.exec(error.stack ?? '')?.[0] : undefined;

function log_failure(name: string, error: unknown): void {
  const kind = error instanceof Error ? error.name : typeof error;
  const where = first_place(error);
  log_to_shell(`${name} failed: ${kind}${where ? ` at ${where}` : ''}`);
}

/** Keeps a failure inside its screen or panel: the rest of the window goes on working. */
export class ScreenBoundary extends Component<ScreenBoundaryProps, State> {
  override state: State = { failure: null, attempt: 0, key: this.props.resetKey };

  // Another route clears a failure; one that fails on arrival keeps its failure.
  static getDerivedStateFromProps(props: ScreenBoundaryProps, state: State): Partial<State> | null {
    if (props.resetKey === state.key) return null;
    return state.failure ? { key: props.resetKey, failure: null, attempt: state.attempt + 1 } : { key: props.resetKey };
  }

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { failure: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown): void {
    log_failure(this.props.name, error);
  }

  private reload = () => this.setState((s) => ({ failure: null, attempt: s.attempt + 1 }));

  override render(): ReactNode {
    const { failure, attempt } = this.state;
    // The key remounts the content, so a reload starts it afresh.
    if (!failure) return <Fragment key={attempt}>{this.props.children}</Fragment>;
    if (this.props.quiet) return null;
    return (
      <section className="screen-failed" role="alert" aria-label={`${this.props.name} failed`}>
        <h2 className="screen-failed__title">This screen failed</h2>
        <p className="screen-failed__message">{failure.message || failure.name}</p>
        <div className="screen-failed__actions">
          <Button variant="primary" onClick={this.reload}>
            Reload this screen
          </Button>
          <Button variant="ghost" onClick={go_home}>
            Go home
          </Button>
        </div>
      </section>
    );
  }
}


export interface PartBoundaryProps {
  /** What failed, in the log: the kind of part, never user data. */
  name: string;
  /** The part's input: a new one lets it try again (a block whose content changed). */
  resetKey: unknown;
  children?: ReactNode;
}

interface PartState {
  failed: boolean;
  attempt: number;
  key: unknown;
}

/**
 * Keeps a failure inside one piece of content (a transcript block, a chat message): the rest of
 * the conversation stays on screen, and this piece says so in one line.
 */
export class PartBoundary extends Component<PartBoundaryProps, PartState> {
  override state: PartState = { failed: false, attempt: 0, key: this.props.resetKey };

  static getDerivedStateFromProps(props: PartBoundaryProps, state: PartState): Partial<PartState> | null {
    if (props.resetKey === state.key) return null;
    return state.failed ? { key: props.resetKey, failed: false, attempt: state.attempt + 1 } : { key: props.resetKey };
  }

  static getDerivedStateFromError(): Partial<PartState> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    log_failure(this.props.name, error);
  }

  private retry = () => this.setState((s) => ({ failed: false, attempt: s.attempt + 1 }));

  override render(): ReactNode {
    const { failed, attempt } = this.state;
    if (!failed) return <Fragment key={attempt}>{this.props.children}</Fragment>;
    return (
      <p className="part-failed" role="alert">
        This part could not be shown.{' '}
        <Button size="sm" variant="ghost" onClick={this.retry}>
          Try again
        </Button>
      </p>
    );
  }
}
