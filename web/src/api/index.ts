export { artifact_url } from './artifact-url';
export { make_api_client, type ApiClient, type FetchLike } from './client';
export { connection_info, PROXY_TOKEN, type ApiConnection } from './connection';
// The contract's schemas load per area with the first call (methods/); tests reach them in ./contract.
export type { ApiContract, ApiOperation, OperationName, OperationReply } from './contract';
export { ApiError, NetworkError, toApiError, wrap_fetch_failure } from './errors';
// The event schemas load with the stream (events/subscribe); tests reach them in ./events.
export type { SupervisorEvent, SupervisorEventType } from './events/event';
export type { LiveMessage } from './events/live';
export type { ProgressMessage } from './events/progress';
export { merge_by_seq, replay_task_events, REPLAY_PAGE_SIZE } from './events/replay';
export { STREAM_ERROR, type EventSubscription, type SubscribeOptions } from './events/subscribe';
export { event_task_id } from './events/task-of-event';
export { METHOD_ALIASES, type Body, type Query } from './methods/types';
export type { NetworkErrorKind } from './network-errors';
export { build_path, build_query } from './request';
export { safe_external_url } from './safe-url';
export {
  read_browser_report,
  read_checks_report,
  read_plan,
  read_report,
  read_review_report,
  type BrowserReport,
  type CheckResultRecord,
  type ChecksReportRecord,
  type PlanReport,
  type ReviewReport,
} from './records/reports';
export { compare_versions, version_mismatch, type VersionMismatch } from './versions';
