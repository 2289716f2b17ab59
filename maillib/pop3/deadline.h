// The latest moment a whole library call may still be working (common/steady_deadline.h): every wait
// of the call, from the connect to the last TLS record, takes at most what is left of it.
#pragma once

#include "steady_deadline.h"

namespace pop3 {

using Deadline = timing::Deadline;

}  // namespace pop3
