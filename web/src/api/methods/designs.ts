import type { designsOperations } from '../contract/designs';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof designsOperations>(() => import('../contract/designs').then((m) => m.designsOperations));

/** Named calls of designs, one per operation the page uses. */
export function designs_methods(c: ApiCaller) {
  return {
    listDesigns: () => c.call(ops.listDesigns),
    createDesign: (body: Body<'createDesign'>) => c.call(ops.createDesign, { body }),
    getDesign: (id: string) => c.call(ops.getDesign, { params: { id } }),
    editDesign: (id: string, body: Body<'editDesign'>) =>
      c.call(ops.editDesign, { params: { id }, body }),
    revertDesign: (id: string, version: number) =>
      c.call(ops.revertDesign, { params: { id, version } }),
    compareDesign: (id: string, query: Query<'compareDesign'>) =>
      c.call(ops.compareDesign, { params: { id }, query }),
    designPdf: (id: string, version: number) => c.call(ops.designPdf, { params: { id, version } }),
    addDesignComment: (id: string, body: Body<'addDesignComment'>) =>
      c.call(ops.addDesignComment, { params: { id }, body }),
    updateDesignComment: (id: string, commentId: string, body: Body<'updateDesignComment'>) =>
      c.call(ops.updateDesignComment, { params: { id, commentId }, body }),
    deleteDesignComment: (id: string, commentId: string) =>
      c.call(ops.deleteDesignComment, { params: { id, commentId } }),
    applyDesignComments: (id: string) => c.call(ops.applyDesignComments, { params: { id } }),
    exportDesign: (id: string, body: Body<'exportDesign'>) =>
      c.call(ops.exportDesign, { params: { id }, body }),
  };
}
