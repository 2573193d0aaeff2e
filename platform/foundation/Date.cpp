/*
 * Routes Date's "now" through Clock, so a test clock also controls Date.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"

namespace ns {

Date Date::now() { return Date(Clock::now()); }

double Date::timeIntervalSinceNow() const { return m_seconds - Clock::now(); }

} // namespace ns
