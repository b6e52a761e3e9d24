// SPDX-License-Identifier: MIT
#include "machine/sound/sound_blaster.h"

#include <initializer_list>

#include "machine/machine.h"
#include "machine/opl2/opl2.h"
#include "machine/sound/dsp.h"

namespace machine {
namespace {
// Routes port accesses to the sound card's two chips, passing each the machine's current time, and
// hands out the audio in stretches. The constructor creates and maps only the chips the
// configuration asks for, so a null dsp_ or opl_ means that chip is absent, and the other methods
// test for it. drainedSamples_ marks the sample up to which audio has been handed out or skipped.
constexpr uint16_t dspResetOffset = 0x06;
constexpr uint16_t oplIndexOffset = 0x08;  // status on read
constexpr uint16_t oplDataOffset = 0x09;
constexpr uint16_t dspReadDataOffset = 0x0A;
constexpr uint16_t dspWriteOffset = 0x0C;  // write status on read
constexpr uint16_t dspReadStatusOffset = 0x0E;
constexpr uint16_t adlibIndexPort = 0x388;
constexpr uint16_t adlibDataPort = 0x389;
constexpr uint16_t cardPortSpan = 0x10;
}  // namespace

SoundBlaster::SoundBlaster(Machine& machine, const SoundConfig& config) : machine_(machine), config_(config) {
    if (!config_.present) return;
    const uint16_t base = config_.basePort;
    PortBus& bus = machine_.ports();
    if (config_.dsp) {
        dsp_ = std::make_unique<Dsp>(config_.dspWrongIdentification);
        // Mapped one port at a time, so the offsets in between are not claimed for this device.
        for (uint16_t off : {dspResetOffset, dspReadDataOffset, dspWriteOffset, dspReadStatusOffset}) {
            bus.map(static_cast<uint16_t>(base + off), static_cast<uint16_t>(base + off), this);
        }
    }
    if (config_.opl) {
        opl_ = std::make_unique<Opl2>();
        bus.map(static_cast<uint16_t>(base + oplIndexOffset), static_cast<uint16_t>(base + oplDataOffset), this);
        // Both port pairs reach the same chip, so an index written at one applies to data written
        // at the other.
        bus.map(adlibIndexPort, adlibDataPort, this);
    }
}

// Defined here because destroying the owned chips needs the complete Dsp and Opl2 types.
SoundBlaster::~SoundBlaster() = default;

uint8_t SoundBlaster::readPort(uint16_t port) {
    const Nanoseconds now = machine_.now();
    if (opl_ && (port == adlibIndexPort || port == config_.basePort + oplIndexOffset)) return opl_->readStatus(now);
    // The cast wraps ports below the base to large offsets, so one comparison rejects both sides:
    // with base 0x220, port 0x21F gives 0xFFFF and 0x388 gives 0x168.
    const auto off = static_cast<uint16_t>(port - config_.basePort);
    if (dsp_ && off < cardPortSpan) {
        switch (off) {
            case dspReadDataOffset: return dsp_->readData(now);
            case dspWriteOffset: return dsp_->readWriteStatus(now);
            case dspReadStatusOffset: return dsp_->readReadStatus(now);
            default: break;
        }
    }
    return 0xFF;  // write-only registers (the OPL2's data port, the DSP reset)
}

void SoundBlaster::writePort(uint16_t port, uint8_t value) {
    const Nanoseconds now = machine_.now();
    if (opl_) {
        if (port == adlibIndexPort || port == config_.basePort + oplIndexOffset) return opl_->writeIndex(value, now);
        if (port == adlibDataPort || port == config_.basePort + oplDataOffset) return opl_->writeData(value, now);
    }
    const auto off = static_cast<uint16_t>(port - config_.basePort);
    if (dsp_ && off == dspResetOffset) dsp_->writeReset(value, now);
    if (dsp_ && off == dspWriteOffset) dsp_->writeCommand(value, now);
}

void SoundBlaster::setAudioWanted(bool wanted) {
    if (wanted == audioWanted_) return;
    audioWanted_ = wanted;
    if (opl_) opl_->setSynthesis(wanted, machine_.now());
    if (wanted) coupling_.restart();
    // The mark jumps to the present, so the time before the switch is not delivered afterwards.
    drainedSamples_ = Opl2::sampleAt(machine_.now());
}

void SoundBlaster::drainAudio(std::vector<int16_t>& out) {
    const uint64_t end = Opl2::sampleAt(machine_.now());
    if (end <= drainedSamples_) return;
    if (!audioWanted_) {
        drainedSamples_ = end;
        return;
    }
    // Remembers where the new samples begin, so that those already in out do not pass through the
    // filter here.
    const size_t from = out.size();
    if (opl_) {
        opl_->renderUntil(end, out);
    } else {
        // Without an OPL2, silence keeps the output's length in step with the clock: a mark of 400
        // and an end of 1000 append 600 zeros.
        out.insert(out.end(), static_cast<size_t>(end - drainedSamples_), int16_t{0});
    }
    coupling_.apply(out, from);
    drainedSamples_ = end;
}

}  // namespace machine
