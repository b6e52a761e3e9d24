// SPDX-License-Identifier: MIT
// The CMF music format (magic "CTMF"), as the loader starts a song and our
// driver plays it, and as the kit and the song tool write and check it. Every
// offset is from the first byte of the file; words are little-endian.
//
// The header, 40 bytes (version 1.1):
//   00h  4 bytes  "CTMF"
//   04h  2 bytes  version: minor byte, then major byte
//   06h  word     offset of the instrument block
//   08h  word     offset of the music block
//   0Ah  word     ticks per quarter note
//   0Ch  word     clock ticks per second (the driver clock)
//   0Eh  word     offset of the title (0: none)
//   10h  word     offset of the composer's name (0: none)
//   12h  word     offset of the remarks (0: none)
//   14h  16 bytes one per MIDI channel: 1 when the channel is used
//   24h  word     number of instruments (the driver keeps its low byte)
//   26h  word     basic tempo, beats a minute
// The instrument block holds records of 16 bytes, the music block timed
// MIDI-style events ending in the end-of-track event FF 2F 00.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound::cmf {

constexpr uint8_t magic[4] = {'C', 'T', 'M', 'F'};
constexpr uint16_t versionField = 0x04;
constexpr uint16_t instrumentOffsetField = 0x06;
constexpr uint16_t musicOffsetField = 0x08;
constexpr uint16_t ticksPerQuarterField = 0x0A;
constexpr uint16_t ticksPerSecondField = 0x0C;
constexpr uint16_t titleField = 0x0E;
constexpr uint16_t composerField = 0x10;
constexpr uint16_t remarksField = 0x12;
constexpr uint16_t channelTableField = 0x14;
constexpr uint16_t channelTableBytes = 16;
constexpr uint16_t instrumentCountField = 0x24;
constexpr uint16_t basicTempoField = 0x26;
constexpr uint16_t headerBytes = 0x28;
constexpr uint8_t versionMinor = 0x01, versionMajor = 0x01;

// An instrument record: the eleven bytes the chip takes, modulator then
// carrier for registers 20h (AM, vibrato, sustain, KSR, multiple), 40h (key
// scale, total level), 60h (attack, decay), 80h (sustain, release) and E0h
// (waveform), then C0h (feedback, connection); five reserved bytes.
constexpr uint16_t instrumentRecordBytes = 16;
constexpr uint8_t usedRecordBytes = 11;
enum RecordByte : uint8_t {
    modulatorCharacter = 0,
    carrierCharacter,
    modulatorLevel,
    carrierLevel,
    modulatorAttackDecay,
    carrierAttackDecay,
    modulatorSustainRelease,
    carrierSustainRelease,
    modulatorWaveform,
    carrierWaveform,
    feedbackConnection,
};

// The music block: each event is led by a delta time in ticks, a MIDI
// variable-length quantity of at most four bytes (seven bits a byte, the top
// bit set on all but the last), so a delta holds 28 bits.
constexpr uint8_t maxQuantityBytes = 4;
constexpr uint32_t largestDelta = (1u << 28) - 1;

constexpr uint8_t noteOffEvent = 0x80;
constexpr uint8_t noteOnEvent = 0x90;  // velocity 0 is a note off
constexpr uint8_t aftertouchEvent = 0xA0;
constexpr uint8_t controllerEvent = 0xB0;
constexpr uint8_t programEvent = 0xC0;   // one data byte
constexpr uint8_t pressureEvent = 0xD0;  // one data byte
constexpr uint8_t pitchBendEvent = 0xE0;
constexpr uint8_t sysexEvent = 0xF0;
constexpr uint8_t sysexContinuation = 0xF7;
constexpr uint8_t metaEvent = 0xFF;  // FF type length data
constexpr uint8_t metaEndOfTrack = 0x2F;

// The controllers CMF adds to MIDI's.
constexpr uint8_t controllerMarker = 0x66;    // the value goes to the status byte
constexpr uint8_t controllerRhythm = 0x67;    // non-zero: rhythm mode on, channels 11-15 drums
constexpr uint8_t controllerTuneUp = 0x68;    // the channel's pitch up by value/128 semitone
constexpr uint8_t controllerTuneDown = 0x69;  // and down
constexpr uint8_t controllerAllNotesOff = 0x7B;

// With rhythm mode on, channels 11 to 15 (from 0) play bass drum, snare, tom,
// cymbal and hi-hat.
constexpr uint8_t firstDrumChannel = 11;
constexpr uint8_t channels = 16;

// Whether an event of this status carries a second data byte.
constexpr bool hasSecondDataByte(uint8_t status) {
    return (status & 0xF0) != programEvent && (status & 0xF0) != pressureEvent;
}

}  // namespace sound::cmf
