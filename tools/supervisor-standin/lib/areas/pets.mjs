// What the pets' moods read that the other demo seeds lack: a session that
// thinks, one that finished and one that failed a moment ago. Running,
// replying, asking and done come from the scripted agent's own beats.
import { newTask } from '../operations.mjs';

const TASKS = [
  ['Sketch the onboarding e-mails', 'web', 'in_progress', null],
  ['Tidy the changelog', 'docs', 'done', null],
  ['Bump the image library', 'web', 'failed', 'The tests failed after the upgrade'],
];

function seed(world, kind) {
  const seeded = [];
  if (kind !== 'demo') return { seeded };
  for (const [prompt, repo, state, reason] of TASKS) {
    const task = world.addTask(newTask(world, { prompt, repo }));
    world.setState(task.id, state, reason);
    seeded.push(task.id);
  }
  return { seeded };
}

export default { name: 'pets', seed, handlers: () => ({}) };
