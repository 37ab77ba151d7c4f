#pragma once

namespace vantrel {

// The whole program: start-up, then the event loop. Returns the exit status
// only on paths that end before the loop runs.
int run();

}  // namespace vantrel
