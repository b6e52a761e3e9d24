// SPDX-License-Identifier: MIT
// How long after its Escape a whole run of the show may still be going: the
// fade (130 retraces) and the end screen's slide (22) take about 2.6 s of
// virtual time, so a run still going 10 s after the key is stuck. Tests stop
// their runs there (frontend::Session::stopAt) and fail within seconds of
// host time instead of hanging until CTest's timeout.
#pragma once

#include "machine/clock.h"

namespace testbound {

constexpr machine::Nanoseconds afterEscape = 10 * machine::nsPerSecond;
// A run with no show (no card) ends within a second of the program's start.
constexpr machine::Nanoseconds withoutShow = 5 * machine::nsPerSecond;

}  // namespace testbound
