// SPDX-License-Identifier: MIT
#include "host/assetkit/op2_bank.h"

#include <cstring>

namespace assetkit {
namespace {

// Turns the raw bytes of an OP2 bank into a list of instruments. readOp2Bank checks the size and
// the magic once, and on that check rest the fixed-offset reads after it, which test no bounds
// again. It calls readVoice twice for an instrument, and readVoice reorders a voice's bytes into a
// CMF record. When the check fails, the caller's list is left as it was.
constexpr char op2Magic[8] = {'#', 'O', 'P', 'L', '_', 'I', 'I', '#'};
constexpr size_t instrumentBytes = 36, voiceBytes = 16, nameBytes = 32;
constexpr uint16_t flagFixedPitch = 0x01, flagTwoVoices = 0x04;

Op2Voice readVoice(const uint8_t* v) {
    using namespace sound::cmf;
    Op2Voice voice;
    voice.record[modulatorCharacter] = v[0];
    voice.record[modulatorAttackDecay] = v[1];
    voice.record[modulatorSustainRelease] = v[2];
    voice.record[modulatorWaveform] = v[3];
    // The file has key scale and level in two bytes, the CMF record in one: 0x80 and 0x12 become
    // 0x92. The masks keep stray bits of either byte out of the other's field.
    voice.record[modulatorLevel] = static_cast<uint8_t>((v[4] & 0xC0) | (v[5] & 0x3F));
    voice.record[feedbackConnection] = v[6];
    voice.record[carrierCharacter] = v[7];
    voice.record[carrierAttackDecay] = v[8];
    voice.record[carrierSustainRelease] = v[9];
    voice.record[carrierWaveform] = v[10];
    voice.record[carrierLevel] = static_cast<uint8_t>((v[11] & 0xC0) | (v[12] & 0x3F));
    // Low byte first, and the cast restores the sign: F4 FF is 0xFFF4, so -12, an octave down.
    voice.noteOffset = static_cast<int16_t>(v[14] | v[15] << 8);
    return voice;
}

}  // namespace

bool readOp2Bank(const uint8_t* bytes, size_t size, std::vector<Op2Instrument>& out, std::string& error) {
    // The size test comes first, so memcmp does not read past a short buffer. Bytes beyond
    // op2Bytes are accepted and ignored.
    if (size < op2Bytes || std::memcmp(bytes, op2Magic, sizeof op2Magic) != 0) {
        error = "not an OP2 instrument bank (\"#OPL_II#\" and " + std::to_string(op2Bytes) + " bytes)";
        return false;
    }
    out.assign(op2Instruments, Op2Instrument{});
    // The names follow the whole instrument table, at 8 + 175 * 36 = 6308.
    const uint8_t* names = bytes + sizeof op2Magic + op2Instruments * instrumentBytes;
    for (int i = 0; i < op2Instruments; ++i) {
        const uint8_t* r = bytes + sizeof op2Magic + i * instrumentBytes;
        Op2Instrument& ins = out[i];
        const uint16_t flags = static_cast<uint16_t>(r[0] | r[1] << 8);
        ins.fixedPitch = flags & flagFixedPitch;
        ins.twoVoices = flags & flagTwoVoices;
        ins.fineTune = r[2];
        ins.fixedNote = r[3];
        ins.voices[0] = readVoice(r + 4);
        ins.voices[1] = readVoice(r + 4 + voiceBytes);
        const char* name = reinterpret_cast<const char*>(names + i * nameBytes);
        // A name that fills its 32 bytes has no NUL, so the length is capped.
        ins.name.assign(name, strnlen(name, nameBytes));
    }
    return true;
}

}  // namespace assetkit
