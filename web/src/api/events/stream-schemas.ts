// What the event stream checks its frames with; a chunk of its own, fetched as the stream opens.
export { supervisorEventSchema } from './event';
export { liveMessageSchema } from './live';
