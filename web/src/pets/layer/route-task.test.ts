import { describe, expect, it } from 'vitest';
import { route_task_id } from './route-task';

describe('route_task_id', () => {
  it.each([
    ['#/tasks/t1', 't1'],
    ['#/tasks/a%2Fb?x=1', 'a/b'],
    ['#/tasks/%', '%'],
    ['#/tasks/%E0%A4%A', '%E0%A4%A'],
    ['#/tasks/caf%C3%A9%', 'café%'],
    ['#/tasks/', null],
    ['#/inbox', null],
  ])('%s shows task %j', (hash, id) => {
    expect(route_task_id(hash)).toBe(id);
  });
});
