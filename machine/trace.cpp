// SPDX-License-Identifier: MIT
#include "machine/trace.h"

#include <string>

namespace machine {

// Formats machine events as lines of text, holding port reads back so that a polling loop
// collapses. portIn gathers a run of reads of one port; a read of another port, an event of
// another kind or a flush ends the run, and flushRepeat writes it before anything newer, which
// keeps the lines in the order of the calls. The destructor flushes too, so an attached stream has
// to stay open until the trace is gone.
Trace::~Trace() { flush(); }

// Needs a stream from attach. The fraction is cut to whole microseconds, not rounded.
void Trace::line(Nanoseconds t, const char* text) {
    std::fprintf(out_, "%llu.%06llu %s\n", static_cast<unsigned long long>(t / nsPerSecond),
                 static_cast<unsigned long long>((t % nsPerSecond) / 1000), text);
}

// A short run gives one line per segment, each stamped with that segment's first read; a busy wait
// gives a single line stamped with the first read of the whole run.
void Trace::flushRepeat() {
    if (!repeatPending_) return;
    repeatPending_ = false;
    char text[64];
    if (!busyWait_) {
        for (int i = 0; i < segmentCount_; ++i) {
            const Segment& s = segments_[i];
            if (s.count > 1) {
                std::snprintf(text, sizeof text, "in %03x -> %02x (x%llu)", repeatPort_, s.value,
                              static_cast<unsigned long long>(s.count));
            } else {
                std::snprintf(text, sizeof text, "in %03x -> %02x", repeatPort_, s.value);
            }
            line(s.time, text);
        }
        return;
    }
    // The snprintf argument fills text before the string constructor copies it, and its result is
    // the length to copy.
    std::string folded(text, static_cast<size_t>(std::snprintf(text, sizeof text, "in %03x x%llu:", repeatPort_,
                                                               static_cast<unsigned long long>(totalReads_))));
    for (int i = 0; i < distinctValues_; ++i) {
        uint8_t v = valueOrder_[i];
        int n = std::snprintf(text, sizeof text, "%s %02x x%llu", i ? "," : "", v,
                              static_cast<unsigned long long>(valueCounts_[v]));
        folded.append(text, static_cast<size_t>(n));
        // portIn takes a zero count to mean a value not yet seen, so the counts used here must be
        // back at zero before the next busy wait.
        valueCounts_[v] = 0;
    }
    int n = std::snprintf(text, sizeof text, " (last %02x)", lastValue_);
    folded.append(text, static_cast<size_t>(n));
    line(segments_[0].time, folded.c_str());
}

// Ends the pending run, so later reads of the same port start a new line.
void Trace::flush() {
    if (out_ == nullptr) return;
    flushRepeat();
    std::fflush(out_);
}

// Reads of 00, 01, 00, 09 put the first three in segments; 09 is the third change, so the segments
// fold into 00 x2 and 01 x1, and 09 is added as x1.
void Trace::portIn(Nanoseconds t, uint16_t port, uint8_t value) {
    if (repeatPending_ && repeatPort_ == port) {
        ++totalReads_;
        if (busyWait_) {
            if (valueCounts_[value]++ == 0) valueOrder_[distinctValues_++] = value;
        } else if (segments_[segmentCount_ - 1].value == value) {
            ++segments_[segmentCount_ - 1].count;
        } else if (segmentCount_ < busyWaitChanges) {
            segments_[segmentCount_++] = {t, value, 1};
        } else {
            // The third change: from here on a busy wait, counted per value.
            busyWait_ = true;
            distinctValues_ = 0;
            for (int i = 0; i < segmentCount_; ++i) {
                uint8_t v = segments_[i].value;
                // A value can hold two segments, as 00 does in 00, 01, 00; the zero test lists it
                // once.
                if (valueCounts_[v] == 0) valueOrder_[distinctValues_++] = v;
                valueCounts_[v] += segments_[i].count;
            }
            if (valueCounts_[value]++ == 0) valueOrder_[distinctValues_++] = value;
        }
        lastValue_ = value;
        return;
    }
    flushRepeat();
    repeatPending_ = true;
    repeatPort_ = port;
    segments_[0] = {t, value, 1};
    segmentCount_ = 1;
    busyWait_ = false;
    totalReads_ = 1;
    lastValue_ = value;
}

void Trace::portOut(Nanoseconds t, uint16_t port, uint8_t value) {
    flushRepeat();
    char text[48];
    std::snprintf(text, sizeof text, "out %03x <- %02x", port, value);
    line(t, text);
}

void Trace::portOutWord(Nanoseconds t, uint16_t port, uint16_t value) {
    flushRepeat();
    char text[48];
    std::snprintf(text, sizeof text, "outw %03x <- %04x", port, value);
    line(t, text);
}

void Trace::interruptCall(Nanoseconds t, uint8_t vector, const platform::Registers& r) {
    flushRepeat();
    char text[96];
    std::snprintf(text, sizeof text, "int%02x ax=%04x bx=%04x cx=%04x dx=%04x", vector, r.ax, r.bx, r.cx, r.dx);
    line(t, text);
}

void Trace::farCall(Nanoseconds t, platform::FarPtr target, const platform::Registers& r) {
    flushRepeat();
    char text[112];
    std::snprintf(text, sizeof text, "call %04x:%04x ax=%04x bx=%04x cx=%04x dx=%04x", target.segment, target.offset,
                  r.ax, r.bx, r.cx, r.dx);
    line(t, text);
}

void Trace::vectorWrite(Nanoseconds t, uint8_t vector, platform::FarPtr handler) {
    flushRepeat();
    char text[48];
    std::snprintf(text, sizeof text, "vec %02x <- %04x:%04x", vector, handler.segment, handler.offset);
    line(t, text);
}

void Trace::irq(Nanoseconds t, int irq) {
    flushRepeat();
    char text[24];
    std::snprintf(text, sizeof text, "irq %d", irq);
    line(t, text);
}

void Trace::note(Nanoseconds t, const std::string& text) {
    flushRepeat();
    line(t, text.c_str());
}

}  // namespace machine
