export { artifact_url } from './artifact-url';
export { make_api_client, type ApiClient, type FetchLike } from './client';
export { connection_info, PROXY_TOKEN, type ApiConnection } from './connection';
export { ApiContract, type ApiOperation, type OperationName, type OperationReply } from './contract';
export { ApiError, NetworkError, toApiError, wrap_fetch_failure } from './errors';
export { supervisorEventSchema, type SupervisorEvent, type SupervisorEventType } from './events/event';
export { liveMessageSchema, type LiveMessage } from './events/live';
export { progressMessageSchema, type ProgressMessage } from './events/progress';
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
