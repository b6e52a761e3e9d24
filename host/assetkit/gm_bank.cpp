// SPDX-License-Identifier: MIT
#include "host/assetkit/gm_bank.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/assetkit/op2_bank.h"

namespace assets::embedded {
extern uint8_t genmidi_bank_data[];
extern uint32_t genmidi_bank_size;
}  // namespace assets::embedded

namespace assetkit {
namespace {

const std::vector<GmSound>& bank() {
    static const std::vector<GmSound> sounds = [] {
        std::vector<Op2Instrument> op2;
        std::string error;
        if (!readOp2Bank(assets::embedded::genmidi_bank_data, assets::embedded::genmidi_bank_size, op2, error)) {
            // The bank is compiled in: a build that carries a broken one is no kit.
            std::abort();
        }
        std::vector<GmSound> out;
        for (const Op2Instrument& ins : op2) {
            GmSound s;
            s.name = ins.name;
            s.record = ins.voices[0].record;
            s.noteOffset = ins.voices[0].noteOffset;
            s.fixedPitch = ins.fixedPitch;
            s.fixedNote = ins.fixedNote;
            out.push_back(s);
        }
        return out;
    }();
    return sounds;
}

}  // namespace

// The bank was made for a player whose note numbers sound an octave above
// MIDI's: nearly every sound carries an offset of -12 or a carrier at half
// frequency (multiplier 0), and played as MIDI pitches through our driver the
// whole bank sounds an octave low. The octave is put back here.
constexpr int bankOctave = 12;

uint8_t GmSound::noteFor(uint8_t key) const {
    int note = (fixedPitch ? fixedNote : key) + noteOffset + bankOctave;
    return static_cast<uint8_t>(std::clamp(note, 0, 127));
}

const GmSound& programSound(int program) { return bank()[static_cast<size_t>(std::clamp(program, 0, 127))]; }

const GmSound* percussionSound(uint8_t key) {
    if (key < firstPercussionKey || key > lastPercussionKey) return nullptr;
    return &bank()[gmPrograms + (key - firstPercussionKey)];
}

const char* const drumNames[rhythmDrums] = {"bass drum", "snare", "tom", "cymbal", "hi-hat"};

bool drumForKey(uint8_t key, Drum& drum) {
    switch (key) {
        case 35:
        case 36: drum = Drum::bass; return true;
        case 37:
        case 38:
        case 39:
        case 40: drum = Drum::snare; return true;
        case 41:
        case 43:
        case 45:
        case 47:
        case 48:
        case 50:  // toms
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:  // bongos, congas, timbales
        case 76:
        case 77:
        case 78:
        case 79:  // wood blocks, cuicas
            drum = Drum::tom;
            return true;
        case 49:
        case 51:
        case 52:
        case 53:
        case 55:
        case 57:
        case 59: drum = Drum::cymbal; return true;
        case 42:
        case 44:
        case 46:  // hi-hats
        case 54:
        case 56:
        case 58:
        case 67:
        case 68:
        case 69:
        case 70:
        case 71:
        case 72:
        case 73:
        case 74:
        case 75:
        case 80:
        case 81:  // tambourine, shakers, bells, triangles
            drum = Drum::hiHat;
            return true;
        default: return false;
    }
}

FmRecord rhythmRecord(uint8_t key, Drum drum) {
    using namespace sound::cmf;
    const GmSound* sound = percussionSound(key);
    FmRecord r = sound->record;
    if (drum == Drum::bass) return r;
    r[modulatorCharacter] = r[carrierCharacter];
    r[modulatorLevel] = r[carrierLevel];
    r[modulatorAttackDecay] = r[carrierAttackDecay];
    r[modulatorSustainRelease] = r[carrierSustainRelease];
    r[modulatorWaveform] = r[carrierWaveform];
    return r;
}

uint8_t rhythmNote(uint8_t key, Drum drum) {
    switch (drum) {
        case Drum::bass:
        case Drum::tom: return percussionSound(key)->noteFor(key);
        case Drum::cymbal: return 55;
        default: return 60;
    }
}

}  // namespace assetkit
