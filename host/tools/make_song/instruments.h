// SPDX-License-Identifier: MIT
// The song's FM instruments: OPL2 operator and channel register values in the
// order of a CMF instrument record.
#pragma once

#include <cstdint>

#include "program/sound/cmf_format.h"

namespace song {

constexpr int instrumentCount = 10;
constexpr int instrumentRecordBytes = sound::cmf::instrumentRecordBytes;

// Bytes 0-10 of a record; 11-15 are reserved and written as 0.
struct Instrument {
    const char* name;
    uint8_t modulatorCharacter;  // 20h: AM, VIB, EG-type, KSR, MULT
    uint8_t carrierCharacter;
    uint8_t modulatorLevel;  // 40h: KSL (bits 7-6), total level (bits 5-0, 0 = loudest)
    uint8_t carrierLevel;
    uint8_t modulatorAttackDecay;  // 60h
    uint8_t carrierAttackDecay;
    uint8_t modulatorSustainRelease;  // 80h
    uint8_t carrierSustainRelease;
    uint8_t modulatorWaveform;  // E0h
    uint8_t carrierWaveform;
    uint8_t feedbackConnection;  // C0h: feedback (bits 3-1), 1 = additive (bit 0)
};

// Program numbers the score uses.
enum Program : uint8_t {
    leadProgram,
    bassProgram,
    arpProgram,
    padProgram,
    keysProgram,
    bassDrumProgram,
    snareProgram,
    tomProgram,
    hiHatProgram,
    cymbalProgram,
};

extern const Instrument songInstruments[instrumentCount];

}  // namespace song
