// SPDX-License-Identifier: MIT
// The Sound Blaster 2.0: a DSP and an OPL2 decoded at a base port, each
// present or absent as the machine's SoundConfig says, and the card's audio
// for the front end.
//
//   base + 0x06  write  DSP reset
//   base + 0x08  read   OPL2 status        write  OPL2 register index
//   base + 0x09                            write  OPL2 register value
//   base + 0x0A  read   DSP data
//   base + 0x0C  read   DSP write status   write  DSP command / data
//   base + 0x0E  read   DSP read status
//   0x388/0x389         the OPL2 again, at the AdLib's ports
//
// Ports of an absent part are not decoded and read 0xFF from the bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/config.h"
#include "machine/opl2/fm_synth.h"
#include "machine/port_bus.h"
#include "machine/sound/output_coupling.h"

namespace machine {

class Machine;
class Dsp;
class Opl2;

class SoundBlaster : public PortDevice {
public:
    static constexpr int sampleRateHz = FmSynth::sampleRateHz;

    SoundBlaster(Machine& machine, const SoundConfig& config);
    ~SoundBlaster() override;
    SoundBlaster(const SoundBlaster&) = delete;
    SoundBlaster& operator=(const SoundBlaster&) = delete;

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    // Renders the card's output up to the machine's present and appends every
    // mono sample (sampleRateHz) made since the last drain, as the line out
    // gives it: AC-coupled (OutputCoupling), with no DC offset. Without a card or
    // without an OPL2 the samples are silence, so a track stays as long as
    // the run. While audio is not wanted it appends nothing at all.
    void drainAudio(std::vector<int16_t>& out);

    // Whether anyone takes the card's audio (on at power-on). When nobody
    // does, the OPL2 synthesises nothing and keeps no queue of writes, so a
    // long run costs no sound and no memory for it; the ports, the status
    // register and the timers behave exactly as with audio wanted. Audio
    // wanted again starts at the machine's present: the next drain gives the
    // samples from then on.
    void setAudioWanted(bool wanted);
    bool audioWanted() const { return audioWanted_; }

    const SoundConfig& config() const { return config_; }
    // nullptr when that part is absent.
    Dsp* dsp() { return dsp_.get(); }
    Opl2* opl() { return opl_.get(); }

private:
    Machine& machine_;
    SoundConfig config_;
    std::unique_ptr<Dsp> dsp_;
    std::unique_ptr<Opl2> opl_;
    OutputCoupling coupling_{sampleRateHz};
    uint64_t drainedSamples_ = 0;
    bool audioWanted_ = true;
};

}  // namespace machine
