// SPDX-License-Identifier: MIT
#include "machine/sound/dsp.h"

namespace machine {
namespace {
constexpr Nanoseconds never = ~Nanoseconds{0};

// Status ports: bit 7 is the only one that means anything. Original DSPs
// 2.01 to 3.xx drive the other bits as 0101010b (86Box, from real cards).
constexpr uint8_t statusBit = 0x80;
constexpr uint8_t statusFiller = 0x2A;

constexpr uint8_t commandDirectDac = 0x10;     // one sample byte
constexpr uint8_t commandDmaOutput = 0x14;     // length low, high
constexpr uint8_t commandTimeConstant = 0x40;  // one byte
constexpr uint8_t commandBlockSize = 0x48;     // length low, high
constexpr uint8_t commandIdentify = 0xE0;      // one byte; answers its complement
constexpr uint8_t commandVersion = 0xE1;       // answers major, minor
constexpr uint8_t commandWriteTest = 0xE4;     // one byte, kept
constexpr uint8_t commandReadTest = 0xE8;      // answers the kept byte

int argumentCount(uint8_t command) {
    switch (command) {
        case commandDirectDac:
        case commandTimeConstant:
        case commandIdentify:
        case commandWriteTest: return 1;
        case commandDmaOutput:
        case commandBlockSize: return 2;
        default: return 0;
    }
}
}  // namespace

void Dsp::settle(Nanoseconds now) {
    if (answerDue_ != never && now >= answerDue_) {
        answerDue_ = never;
        queue(resetAnswer);
    }
}

void Dsp::queue(uint8_t value) {
    if (outputCount_ == outputCapacity) return;  // the DSP's output latch overflows: the byte is lost
    output_[(outputHead_ + outputCount_) % outputCapacity] = value;
    ++outputCount_;
}

void Dsp::writeReset(uint8_t value, Nanoseconds now) {
    settle(now);
    if (value & 1) {
        // Held in reset: everything queued or half-received is forgotten.
        inReset_ = true;
        answerDue_ = never;
        outputCount_ = 0;
        argumentsWanted_ = argumentsSeen_ = 0;
    } else if (inReset_) {
        inReset_ = false;
        answerDue_ = now + resetAnswerDelayNs;
    }
}

uint8_t Dsp::readData(Nanoseconds now) {
    settle(now);
    if (outputCount_ > 0) {
        lastRead_ = output_[outputHead_];
        outputHead_ = (outputHead_ + 1) % outputCapacity;
        --outputCount_;
    }
    return lastRead_;
}

uint8_t Dsp::readWriteStatus(Nanoseconds now) {
    settle(now);
    // Busy while held in reset and until it has come out of it.
    bool busy = inReset_ || answerDue_ != never;
    return static_cast<uint8_t>(statusFiller | (busy ? statusBit : 0));
}

uint8_t Dsp::readReadStatus(Nanoseconds now) {
    settle(now);
    return static_cast<uint8_t>(statusFiller | (outputCount_ > 0 ? statusBit : 0));
}

void Dsp::writeCommand(uint8_t value, Nanoseconds now) {
    settle(now);
    if (inReset_ || answerDue_ != never) return;  // not listening
    if (argumentsWanted_ > argumentsSeen_) {
        arguments_[argumentsSeen_++] = value;
        if (argumentsSeen_ == argumentsWanted_) execute();
        return;
    }
    command_ = value;
    argumentsWanted_ = argumentCount(value);
    argumentsSeen_ = 0;
    if (argumentsWanted_ == 0) execute();
}

void Dsp::execute() {
    argumentsWanted_ = argumentsSeen_ = 0;
    switch (command_) {
        case commandIdentify:
            // A card configured to fail identification echoes the byte.
            queue(wrongIdentification_ ? arguments_[0] : static_cast<uint8_t>(~arguments_[0]));
            break;
        case commandVersion:
            queue(versionMajor);
            queue(versionMinor);
            break;
        case commandWriteTest: testRegister_ = arguments_[0]; break;
        case commandReadTest: queue(testRegister_); break;
        default: break;  // sampled sound is not played
    }
}

}  // namespace machine
