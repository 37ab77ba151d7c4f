// The refusals the areas answer with, as the router turns them into replies.
import { ApiFailure } from '../operations.mjs';

export const fail = {
  missing: (what, id) => new ApiFailure(404, 'not_found', `No ${what} ${id}`),
  conflict: (message, details) => new ApiFailure(409, 'conflict', message, details),
  invalid: (message) => new ApiFailure(400, 'invalid_request', message),
};
