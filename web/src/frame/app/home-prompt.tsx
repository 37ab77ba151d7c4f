import { PromptInput } from '../../conversation/input/prompt-input';
import type { TaskMode } from '../../model/records';
import { read_local } from '../local-storage';
import './home-prompt.css';

/** Home: the prompt box for a new task, until the composer wraps it. */
export function HomePrompt({ mode }: { mode: TaskMode }) {
  const stored = read_local('vantrel.repo');
  const repo = stored?.startsWith('"') ? (JSON.parse(stored) as unknown) : stored;
  return (
    <section className="home-prompt" aria-label="New task" data-slot="Home">
      <PromptInput mode={mode} repo={typeof repo === 'string' ? repo : null} />
    </section>
  );
}
