// SPDX-License-Identifier: MIT
// Device events on the virtual clock: a retrace edge, a timer tick, a key byte.
// A handful of slots, one per device timer; the machine runs every slot whose
// time has come, in time order, before it carries out the next operation.
#pragma once

#include <functional>
#include <vector>

#include "machine/clock.h"

namespace machine {

class Scheduler {
public:
    using Handler = std::function<void(Nanoseconds due)>;
    static constexpr Nanoseconds never = ~Nanoseconds{0};

    int addSlot(Handler handler);
    void schedule(int slot, Nanoseconds time);
    void cancel(int slot);
    Nanoseconds dueTime(int slot) const { return slots_[slot].time; }
    Nanoseconds nextTime() const { return next_; }
    // Runs the earliest slot due at or before `limit`; returns false when none is.
    bool runOne(Nanoseconds limit);

private:
    struct Slot {
        Handler handler;
        Nanoseconds time = never;
    };
    void recompute();
    std::vector<Slot> slots_;
    Nanoseconds next_ = never;
};

}  // namespace machine
