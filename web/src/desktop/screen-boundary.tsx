import { Component, Fragment, type ReactNode } from 'react';

import { Button } from '../ui';
import { log_to_shell } from './shell-log';
import './screen-boundary.css';

export interface ScreenBoundaryProps {
  /** What failed, in the log: a screen's or a panel's name, never user data. */
  name: string;
  /** A change (another route) lets the content try again. */
  resetKey?: string;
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
    const kind = error instanceof Error ? error.name : typeof error;
    const where = first_place(error);
    log_to_shell(`${this.props.name} failed: ${kind}${where ? ` at ${where}` : ''}`);
  }

  private reload = () => this.setState((s) => ({ failure: null, attempt: s.attempt + 1 }));

  override render(): ReactNode {
    const { failure, attempt } = this.state;
    // The key remounts the content, so a reload starts it afresh.
    if (!failure) return <Fragment key={attempt}>{this.props.children}</Fragment>;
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

