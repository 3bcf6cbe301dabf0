/*
 * Defines the timing category so that only warnings show by default, which keeps its debug lines
 * off until a rule turns them on.
 */
#include "core/Timing.h"

Q_LOGGING_CATEGORY(lcTiming, "pelorin.timing", QtWarningMsg)
