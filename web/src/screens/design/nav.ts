export const open_design = (id: string) => {
  window.location.hash = `#/design/${encodeURIComponent(id)}`;
};

export const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
