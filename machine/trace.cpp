#include "machine/trace.h"

namespace machine {

Trace::~Trace() { flush(); }

void Trace::line(Nanoseconds t, const char* text) {
    std::fprintf(out_, "%llu.%06llu %s\n", static_cast<unsigned long long>(t / nsPerSecond),
                 static_cast<unsigned long long>((t % nsPerSecond) / 1000), text);
}

void Trace::flushRepeat() {
    if (!repeatPending_) return;
    char text[64];
    if (repeatCount_ > 1) {
        std::snprintf(text, sizeof text, "in %03x -> %02x (x%llu)", repeatPort_, repeatValue_,
                      static_cast<unsigned long long>(repeatCount_));
    } else {
        std::snprintf(text, sizeof text, "in %03x -> %02x", repeatPort_, repeatValue_);
    }
    line(repeatTime_, text);
    repeatPending_ = false;
}

void Trace::flush() {
    if (out_ == nullptr) return;
    flushRepeat();
    std::fflush(out_);
}

void Trace::portIn(Nanoseconds t, uint16_t port, uint8_t value) {
    if (repeatPending_ && repeatPort_ == port && repeatValue_ == value) {
        ++repeatCount_;
        return;
    }
    flushRepeat();
    repeatPending_ = true;
    repeatTime_ = t;
    repeatPort_ = port;
    repeatValue_ = value;
    repeatCount_ = 1;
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
    std::snprintf(text, sizeof text, "call %04x:%04x ax=%04x bx=%04x cx=%04x dx=%04x", target.segment,
                  target.offset, r.ax, r.bx, r.cx, r.dx);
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
