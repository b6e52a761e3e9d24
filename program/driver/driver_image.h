// SPDX-License-Identifier: MIT
// The FM music driver's image: what the loader copies into its DOS block, and
// the record of variables the driver keeps inside that block.
//
//   0000  E9 rel16        near jump to the entry stub
//   0003  "FMDRV"         signature
//   000B  word 0x0100     version
//   0010  entry stub      FE 38 00 01 CB   (far call, RETF)
//   0018  timer stub      FE 38 01 01 CF   (vector 8, IRET)
//   0020  keyboard stub   FE 38 02 01 CF   (vector 9, IRET)
//   0040  DriverState     every variable of the driver
//   0400  default bank    16 instrument records of 16 bytes
//   ...   zero up to 5,300 bytes
//
// The driver never keeps music state anywhere but here: each call and each
// interrupt finds its block from the code segment it was entered in, copies
// the DriverState in, works on it and copies it back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "program/sound/cmf_format.h"

namespace driver {

constexpr uint16_t imageSize = 5300;
constexpr uint16_t signatureOffset = 3;
constexpr uint16_t signatureLength = 5;
constexpr uint8_t signature[signatureLength] = {'F', 'M', 'D', 'R', 'V'};
constexpr uint16_t versionOffset = 0x0B;
constexpr uint16_t driverVersion = 0x0100;

constexpr uint16_t entryStubOffset = 0x10;
constexpr uint16_t timerStubOffset = 0x18;
constexpr uint16_t keyboardStubOffset = 0x20;
// Fixed callback numbers of the three stubs (the machine's range for
// platform components starts at 0x0100).
constexpr uint16_t entryCallback = 0x0100;
constexpr uint16_t timerCallback = 0x0101;
constexpr uint16_t keyboardCallback = 0x0102;

constexpr uint16_t stateOffset = 0x40;
constexpr uint16_t defaultBankOffset = 0x400;
constexpr uint8_t defaultBankCount = 16;
constexpr uint16_t instrumentRecordBytes = sound::cmf::instrumentRecordBytes;

constexpr uint8_t midiChannels = sound::cmf::channels;
constexpr uint8_t oplVoices = 9;
constexpr uint8_t noChannel = 0xFF;
constexpr uint8_t noProgram = 0xFF;

// 1,193,180 / 96: the CMF default of 96 clock ticks a second.
constexpr uint16_t defaultDriverDivisor = 12428;
constexpr uint8_t fullVolume = 127;

// One of the nine two-operator voices of the OPL2.
struct Voice {
    uint8_t channel;  // MIDI channel it sounds for, noChannel when never used
    uint8_t note;     // MIDI note number as received
    uint8_t velocity;
    uint8_t keyOn;         // 1 while the note is held
    uint8_t program;       // instrument loaded into its operators, noProgram when none
    uint8_t carrierLevel;  // the instrument's carrier KSL/level byte (40h+c)
    uint8_t modulatorLevel;
    uint8_t connection;     // bit 0 of C0h: 1 = both operators heard
    uint16_t age;           // allocation stamp: the smallest is the oldest
    uint8_t frequencyLow;   // last A0h value
    uint8_t frequencyHigh;  // last B0h value without the key-on bit
};

// What the music set for one MIDI channel.
struct ChannelSettings {
    uint8_t program;
    uint8_t reserved;
    int16_t fineTune;  // controllers 68h/69h, 1/128 semitone
    int16_t bend;      // pitch bend, 1/128 semitone
};

struct DriverState {
    uint8_t busy;       // 1 while a call of the driver runs
    uint8_t installed;  // vectors 8 and 9 hooked
    uint8_t playing;
    uint8_t paused;
    uint8_t rhythmMode;
    uint8_t drumKeys;        // BDh bits 4-0 now keyed
    uint8_t ownInstruments;  // 1: the bank inside the block, not `instruments`
    uint8_t instrumentCount;
    uint8_t runningStatus;
    uint8_t musicWrapped;  // the music pointer passed offset 0xFFFF
    uint8_t volume;        // 0-127, scales every carrier
    uint8_t fadeTarget;
    uint16_t fadeTicksPerStep;
    uint16_t fadeCountdown;
    uint16_t basePort;
    uint16_t driverDivisor;  // function 4
    uint16_t systemDivisor;  // function 3; 0 = 65,536
    uint16_t timerDivisor;   // what PIT channel 0 runs at now; 0 = 65,536
    int16_t transposition;   // function 5, semitones
    uint16_t ageCounter;
    uint32_t chainAccumulator;
    uint32_t waitTicks;  // ticks until the next event is due
    platform::FarPtr statusAddress;
    platform::FarPtr instruments;
    platform::FarPtr musicStart;
    platform::FarPtr musicPosition;
    platform::FarPtr userRoutine;
    platform::FarPtr savedTimerVector;
    platform::FarPtr savedKeyboardVector;
    uint8_t channelTable[midiChannels];  // 1 = that channel plays (function 12)
    ChannelSettings channels[midiChannels];
    Voice voices[oplVoices];
};

constexpr uint16_t busyOffset = stateOffset + offsetof(DriverState, busy);
constexpr uint16_t channelTableOffset = stateOffset + offsetof(DriverState, channelTable);
constexpr uint16_t savedKeyboardVectorOffset = stateOffset + offsetof(DriverState, savedKeyboardVector);
static_assert(stateOffset + sizeof(DriverState) <= defaultBankOffset, "driver variables overlap the bank");
static_assert(defaultBankOffset + defaultBankCount * instrumentRecordBytes <= imageSize, "bank beyond image");

// Settings of a driver after reset: its own instruments, the default clock,
// no transposition, every channel on, no music. Leaves alone what reset keeps
// (port, hooks, status address, saved vectors, busy).
constexpr void applyStartSettings(DriverState& s) {
    s.playing = 0;
    s.paused = 0;
    s.rhythmMode = 0;
    s.drumKeys = 0;
    s.ownInstruments = 1;
    s.instrumentCount = defaultBankCount;
    s.instruments = platform::FarPtr{defaultBankOffset, 0};
    s.runningStatus = 0;
    s.musicWrapped = 0;
    s.volume = fullVolume;
    s.fadeTarget = fullVolume;
    s.fadeTicksPerStep = 0;
    s.fadeCountdown = 0;
    s.driverDivisor = defaultDriverDivisor;
    s.transposition = 0;
    s.waitTicks = 0;
    s.musicStart = platform::FarPtr{0, 0};
    s.musicPosition = platform::FarPtr{0, 0};
    for (uint8_t c = 0; c < midiChannels; ++c) {
        s.channelTable[c] = 1;
        s.channels[c] = ChannelSettings{0, 0, 0, 0};
    }
    for (uint8_t v = 0; v < oplVoices; ++v) { s.voices[v] = Voice{noChannel, 0, 0, 0, noProgram, 0, 0, 0, 0, 0, 0}; }
}

// The variables as the image carries them.
constexpr DriverState imageState() {
    DriverState s{};
    applyStartSettings(s);
    s.basePort = 0x220;
    return s;
}

}  // namespace driver
