// SPDX-License-Identifier: MIT
#include "machine/scheduler.h"

namespace machine {

// Keeps one due time per slot and caches the earliest in next_, so each change to a slot's time is
// followed by recompute().
int Scheduler::addSlot(Handler handler) {
    slots_.push_back(Slot{std::move(handler), never});
    return static_cast<int>(slots_.size()) - 1;
}

void Scheduler::schedule(int slot, Nanoseconds time) {
    slots_[slot].time = time;
    recompute();
}

void Scheduler::cancel(int slot) {
    slots_[slot].time = never;
    recompute();
}

void Scheduler::recompute() {
    next_ = never;
    for (const Slot& s : slots_) {
        if (s.time < next_) next_ = s.time;
    }
}

bool Scheduler::runOne(Nanoseconds limit) {
    if (next_ > limit) return false;
    for (Slot& s : slots_) {
        if (s.time == next_) {
            Nanoseconds due = s.time;
            // Cleared before the handler runs, so that a handler can schedule its own slot again
            // without the new time being wiped.
            s.time = never;
            recompute();
            s.handler(due);
            return true;
        }
    }
    return false;
}

}  // namespace machine
