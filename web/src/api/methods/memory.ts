import type { memoryOperations } from '../contract/memory';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof memoryOperations>(() => import('../contract/memory').then((m) => m.memoryOperations));

/** Named calls of the memory area, one per operation the page uses. */
export function memory_methods(c: ApiCaller) {
  return {
    listMemory: () => c.call(ops.listMemory),
    getHowto: (slug: string) => c.call(ops.getHowto, { params: { slug } }),
    addMemory: (body: Body<'addMemory'>) => c.call(ops.addMemory, { body }),
    getMemorySettings: () => c.call(ops.getMemorySettings),
    updateMemorySettings: (body: Body<'updateMemorySettings'>) =>
      c.call(ops.updateMemorySettings, { body }),
    setMemoryAutoAccept: (project: string, autoAccept: boolean) =>
      c.call(ops.setMemoryAutoAccept, { body: { project, autoAccept } }),
    importClaudeMemory: () => c.call(ops.importClaudeMemory),
    updateMemory: (id: string, body: Body<'updateMemory'>) =>
      c.call(ops.updateMemory, { params: { id }, body }),
    deleteMemory: (id: string) => c.call(ops.deleteMemory, { params: { id } }),
    listHowtos: () => c.call(ops.listHowtos),
    updateHowto: (slug: string, body: Body<'updateHowto'>) =>
      c.call(ops.updateHowto, { params: { slug }, body }),
    deleteHowto: (slug: string) => c.call(ops.deleteHowto, { params: { slug } }),
    moveHowtoToSkills: (slug: string) => c.call(ops.moveHowtoToSkills, { params: { slug } }),
    getSmartApprovals: () => c.call(ops.getSmartApprovals),
    acceptSmartRule: (body: Body<'acceptSmartRule'>) => c.call(ops.acceptSmartRule, { body }),
    removeSmartRule: (body: Body<'removeSmartRule'>) => c.call(ops.removeSmartRule, { body }),
    dismissSmartRule: (body: Body<'dismissSmartRule'>) => c.call(ops.dismissSmartRule, { body }),
  };
}
