export interface OpenFileRequest {
  taskId: string;
  origin: string;
  path: string;
}

/** Asks the full-window viewer, wherever it is mounted, to show a task file. */
export function open_file_viewer(request: OpenFileRequest): void {
  window.dispatchEvent(new CustomEvent('vantrel:open-file', { detail: request }));
}
