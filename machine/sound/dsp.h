// SPDX-License-Identifier: MIT
// The Sound Blaster's digital sound processor as a detecting program sees it:
// the reset handshake, the two status ports and the byte-wide command port.
// No sampled sound is played; commands with data bytes are parsed so that a
// data byte is never taken for a command.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace machine {

class Dsp {
public:
    // DSP 2.01, the version of a Sound Blaster 2.0.
    static constexpr uint8_t versionMajor = 2;
    static constexpr uint8_t versionMinor = 1;
    // The DSP offers 0xAA this long after its reset line goes from 1 to 0
    // (the programming guide says up to about 100 us; DOSBox uses 20 us).
    static constexpr Nanoseconds resetAnswerDelayNs = 50 * nsPerMicrosecond;
    static constexpr uint8_t resetAnswer = 0xAA;

    explicit Dsp(bool wrongIdentification) : wrongIdentification_(wrongIdentification) {}

    //  base + 6, write     bit 0: 1 = hold in reset, 0 = release
    void writeReset(uint8_t value, Nanoseconds now);
    //  base + 0xA, read    the next output byte (the last one again when none waits)
    uint8_t readData(Nanoseconds now);
    //  base + 0xC, read    bit 7: 1 = busy, a byte written now would be lost
    uint8_t readWriteStatus(Nanoseconds now);
    //  base + 0xC, write   a command or one of its data bytes
    void writeCommand(uint8_t value, Nanoseconds now);
    //  base + 0xE, read    bit 7: 1 = a byte waits at base + 0xA
    uint8_t readReadStatus(Nanoseconds now);

    // Side-effect-free look for tests and traces.
    bool inReset() const { return inReset_; }
    int bytesWaiting() const { return outputCount_; }

private:
    void settle(Nanoseconds now);
    void queue(uint8_t value);
    void execute();

    static constexpr int outputCapacity = 16;
    bool wrongIdentification_;
    bool inReset_ = false;
    Nanoseconds answerDue_ = ~Nanoseconds{0};
    uint8_t output_[outputCapacity] = {};
    int outputHead_ = 0;
    int outputCount_ = 0;
    uint8_t lastRead_ = 0xFF;
    uint8_t command_ = 0;
    int argumentsWanted_ = 0;
    int argumentsSeen_ = 0;
    uint8_t arguments_[2] = {};
    uint8_t testRegister_ = 0;
};

}  // namespace machine
