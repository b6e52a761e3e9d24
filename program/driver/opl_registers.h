// SPDX-License-Identifier: MIT
// The OPL2 (YM3812) as the driver addresses it: ports at the card's base,
// register numbers and the operator layout of its nine voices.
#pragma once

#include <cstdint>

namespace driver {

// base + 8: index (write) and status (read); base + 9: data (write).
constexpr uint16_t oplIndexOffset = 0x08;
constexpr uint16_t oplDataOffset = 0x09;

// A real OPL2 needs 3.3 us after an index write and 23 us after a data
// write; reading the status port takes about one ISA cycle, so the waits are
// counted in status reads.
constexpr uint8_t oplIndexWaitReads = 6;
constexpr uint8_t oplDataWaitReads = 35;

constexpr uint8_t regTest = 0x01;  // bit 5: WSE, waveform select enable
constexpr uint8_t regTimer1 = 0x02;
constexpr uint8_t regTimerControl = 0x04;
constexpr uint8_t regKeyboardSplit = 0x08;
constexpr uint8_t regCharacter = 0x20;       // + operator: AM, VIB, EG-type, KSR, MULT
constexpr uint8_t regLevel = 0x40;           // + operator: KSL bits 7-6, total level bits 5-0
constexpr uint8_t regAttackDecay = 0x60;     // + operator
constexpr uint8_t regSustainRelease = 0x80;  // + operator
constexpr uint8_t regFrequencyLow = 0xA0;    // + voice: F-number bits 7-0
constexpr uint8_t regKeyBlock = 0xB0;        // + voice: key-on bit 5, block 4-2, F-number 9-8
constexpr uint8_t regRhythm = 0xBD;          // AM/VIB depth, rhythm bit 5, drum keys 4-0
constexpr uint8_t regFeedback = 0xC0;        // + voice: feedback bits 3-1, connection bit 0
constexpr uint8_t regWaveform = 0xE0;        // + operator

constexpr uint8_t waveformSelectEnable = 0x20;
constexpr uint8_t timersMasked = 0x60;
constexpr uint8_t timerFlagsReset = 0x80;
constexpr uint8_t timer1Start = 0x21;  // start timer 1, timer 2 masked
constexpr uint8_t timer1Preset = 0xFF;
constexpr uint8_t statusFlags = 0xE0;  // IRQ, timer 1, timer 2
constexpr uint8_t statusTimer1Fired = 0xC0;
constexpr uint8_t keyOnBit = 0x20;
constexpr uint8_t rhythmEnable = 0x20;
constexpr uint8_t silentLevel = 0x3F;
constexpr uint8_t levelMask = 0x3F;
constexpr uint8_t fastestRelease = 0x0F;  // 80h + operator: sustain level 0, release rate 15
constexpr uint8_t connectionAdditive = 0x01;

constexpr uint8_t operatorCount = 18;
constexpr uint8_t carrierDistance = 3;  // carrier offset = modulator offset + 3
constexpr uint8_t modulatorOffset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr uint8_t allOperatorOffsets[operatorCount] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                                       0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

// Rhythm mode: BDh key bits and the operators the five drums sound on.
constexpr uint8_t drumBassKey = 0x10;
constexpr uint8_t drumSnareKey = 0x08;
constexpr uint8_t drumTomKey = 0x04;
constexpr uint8_t drumCymbalKey = 0x02;
constexpr uint8_t drumHiHatKey = 0x01;
constexpr uint8_t bassDrumVoice = 6;    // both operators, pitch of voice 6
constexpr uint8_t snareHiHatVoice = 7;  // pitch of voice 7
constexpr uint8_t tomCymbalVoice = 8;   // pitch of voice 8
constexpr uint8_t hiHatOperator = 0x11;
constexpr uint8_t snareOperator = 0x14;
constexpr uint8_t tomOperator = 0x12;
constexpr uint8_t cymbalOperator = 0x15;
constexpr uint8_t melodicVoicesInRhythmMode = 6;

}  // namespace driver
