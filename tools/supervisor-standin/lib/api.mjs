// The part of the Supervisor's API that the shell itself calls. Answers are
// small JSON documents in the shapes the shell reads.
import { zipArchive } from './zip.mjs';

const SAFE_ID = /^[A-Za-z0-9%_-]+$/;

export function createApi({ version, knobs }) {
  const state = { engaged: false, paused: false };

  const tasks = () => {
    const list = [];
    for (let i = 1; i <= knobs.busyTasks; i += 1) {
      list.push({ id: `task-${i}`, title: `Stand-in task ${i}`, state: 'in_progress' });
    }
    list.push({ id: 'task-done', title: 'A finished stand-in task', state: 'done' });
    return list;
  };
  const workers = () => ({
    workers: [{ id: 'worker-1', paused: state.paused }],
    allPaused: state.paused,
  });

  const json = (status, body) => ({ status, type: 'application/json', body: JSON.stringify(body) });
  const notFound = () => json(404, { error: 'not_found', message: 'No such endpoint' });
  const notAllowed = () => json(405, { error: 'method_not_allowed', message: 'Method not allowed' });

  // method and API path (after /api/v1, without the query).
  return function answer(method, path) {
    const pieces = path.split('/');
    if (pieces.length === 4 && pieces[1] === 'artifacts' && pieces[3] === 'content') {
      if (!SAFE_ID.test(pieces[2])) return notFound();
      if (method !== 'GET') return notAllowed();
      return { status: 200, type: 'text/plain; charset=utf-8', body: `stand-in artifact ${pieces[2]}\n` };
    }
    if (pieces.length === 4 && pieces[1] === 'tasks' && pieces[3] === 'files.zip') {
      if (!SAFE_ID.test(pieces[2])) return notFound();
      if (method !== 'GET') return notAllowed();
      const readme = `Files of stand-in task ${pieces[2]}\n`;
      return { status: 200, type: 'application/zip', body: zipArchive([{ name: 'README.txt', data: readme }]) };
    }
    switch (path) {
      case '/health':
        return method === 'GET' ? json(200, { status: 'ok', version }) : notAllowed();
      case '/tasks':
        return method === 'GET' ? json(200, { tasks: tasks() }) : notAllowed();
      case '/workers':
        return method === 'GET' ? json(200, workers()) : notAllowed();
      case '/workers/pause':
      case '/workers/resume':
        if (method !== 'POST') return notAllowed();
        state.paused = path === '/workers/pause';
        return json(200, workers());
      case '/approvals':
        // Nothing ever waits for the user here, whatever the status filter.
        return method === 'GET' ? json(200, { approvals: [] }) : notAllowed();
      case '/killswitch':
        if (method === 'POST') state.engaged = true;
        else if (method === 'DELETE') state.engaged = false;
        else if (method !== 'GET') return notAllowed();
        return json(200, { engaged: state.engaged });
      case '/events':
        return json(400, { error: 'upgrade_required', message: 'The event stream is a WebSocket' });
      default:
        return notFound();
    }
  };
}
