import { useRef, useState } from 'react';

import type { Task } from '../../api/records/task';
import { mode_label } from '../../model/modes';
import type { TaskMode } from '../../model/records';
import { task_kind_label } from '../../model/work-texts';
import { Button, Icon } from '../../ui';
import { Popup } from './chips';
import { ModeMenu } from './mode-menu';
import { ModelChooser, type ModelChoice } from './model-chooser';
import { priority_label } from './prompt-text';
import { useCloseOnPressOutside } from './use-prompt-box';

type Pop = 'mode' | 'model' | 'project' | null;

export interface ComposerToolsProps {
  vimLabel: string | null;
  keyProblems: readonly string[];
  onFiles: (files: File[]) => void;
  online: boolean;
  mode: TaskMode;
  onCycleMode?: (() => void) | undefined;
  onSetMode: (mode: TaskMode) => void;
  allowAutonomous: boolean;
  sessionId: string | null;
  bypassDisabled: string | null;
  startHint: string | null;
  model: ModelChoice | null;
  onModel: (model: ModelChoice | null) => void;
  project: ProjectFieldsProps;
  checksOpen: boolean;
  onToggleChecks: () => void;
  busy: boolean;
  canSend: boolean;
}

/** The row under the box: attach, the mode, model and project pop-ups, and Send. */
export function ComposerTools(props: ComposerToolsProps) {
  const { online, mode, checksOpen } = props;
  const fileRef = useRef<HTMLInputElement>(null);
  const [pop, setPop] = useState<Pop>(null);
  const close = () => setPop(null);
  useCloseOnPressOutside(pop !== null, '.composer__popup-anchor', close);
  const problems = props.keyProblems.length;
  return (
    <div className="composer__tools">
      {props.vimLabel && <span className="composer__hint-chip" data-vim-mode aria-live="polite">{props.vimLabel}</span>}
      {problems > 0 && (
        <span className="composer__hint-chip composer__hint-chip--warn" title={props.keyProblems.join('\n')}>
          {`Key bindings: ${problems} problem${problems === 1 ? '' : 's'}`}
        </span>
      )}
      <Button size="sm" variant="ghost" className="composer__tool" aria-label="Attach files" title="Attach files" onClick={() => fileRef.current?.click()}>
        <Icon name="paperclip" />
      </Button>
      <input
        ref={fileRef}
        type="file"
        multiple
        hidden
        aria-label="Attach files"
        onChange={(e) => {
          const list = Array.from(e.target.files ?? []);
          e.target.value = '';
          props.onFiles(list);
        }}
      />
      <Popup label="Mode" value={mode_label(mode)} icon={<Icon name="mode" />} open={pop === 'mode'} onOpen={() => setPop('mode')} onClose={close}>
        <ModeMenu
          mode={mode}
          onCycle={props.onCycleMode}
          onSet={props.onSetMode}
          allowAutonomous={props.allowAutonomous}
          sessionId={props.sessionId}
          bypassDisabled={props.bypassDisabled}
          startHint={props.startHint}
        />
      </Popup>
      <Popup label="Model and routing" icon={<Icon name="route" />} open={pop === 'model'} disabled={!online} onOpen={() => setPop('model')} onClose={close}>
        <ModelChooser sessionId={props.sessionId} value={props.model} onChange={props.onModel} disabled={!online} />
      </Popup>
      <Popup label="Project, priority and checks" icon={<Icon name="sliders" />} active={checksOpen} open={pop === 'project'} onOpen={() => setPop('project')} onClose={close}>
        <ProjectFields {...props.project} />
        <Button size="sm" variant="ghost" title="Commands that must pass before the work counts as done, like npm test" onClick={props.onToggleChecks}>
          {checksOpen ? 'Hide checks' : '+ Checks'}
        </Button>
      </Popup>
      <Button size="sm" variant="ghost" className="composer__tool" disabled aria-label="Voice input (coming soon)" title="Voice input (coming soon)">
        <Icon name="mic" />
      </Button>
      <span className="composer__spacer" />
      <Button type="submit" variant="primary" size="sm" disabled={props.busy || !props.canSend}>
        {props.busy ? 'Sending' : 'Send'}
      </Button>
    </div>
  );
}

export interface ProjectFieldsProps {
  session: Task | null;
  repo: string | null;
  repos: readonly string[];
  /** the New, Open and Clone choices are offered */
  dialogs: boolean;
  onProject: (value: string) => void;
  priority: number;
  onPriority: (priority: number) => void;
}

/** A session's project and branch as they are; for a new task, the project and priority to pick. */
function ProjectFields({ session, repo, repos, dialogs, onProject, priority, onPriority }: ProjectFieldsProps) {
  if (session) {
    return (
      <span className="composer__branch" title={`Branch ${session.branch ?? ''}`}>
        {session.kind === 'general' ? task_kind_label(session) : `${session.repo} · ${session.branch ?? ''}`}
      </span>
    );
  }
  return (
    <>
      <label className="composer__field">
        <span>Project</span>
        <select value={repo ?? ''} onChange={(e) => onProject(e.target.value)}>
          <option value="">No project</option>
          {repos.map((r) => (
            <option key={r} value={r}>{`${r} · sandbox`}</option>
          ))}
          {dialogs && (
            <>
              <option disabled value="__sep">──────────</option>
              <option value="__new">New project…</option>
              <option value="__open">Open folder…</option>
              <option value="__clone">Clone a project…</option>
            </>
          )}
        </select>
      </label>
      <label className="composer__field">
        <span>Priority</span>
        <select value={priority} onChange={(e) => onPriority(Number(e.target.value))}>
          {[0, 1, 2, 3, 4].map((n) => (
            <option key={n} value={n}>{priority_label(n)}</option>
          ))}
        </select>
      </label>
    </>
  );
}
