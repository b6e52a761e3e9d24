// SPDX-License-Identifier: MIT
#include "host/assetkit/gm_bank.h"

namespace assetkit {

// Characteristic bits: 0x20 holds the note at its sustain level while the key
// is down (organs, strings, winds); without it the note dies away on its own
// (piano, plucked and struck sounds). Feedback/connection bit 0 set: both
// operators are heard (organ-like); clear: the modulator shapes the carrier.
const FmSound familySounds[gmFamilies] = {
    // Piano: bright hammer attack from the modulator's fast decay, a body that fades while held.
    {"piano", {0x01, 0x01, 0x24, 0x00, 0xF3, 0xF2, 0x53, 0x44, 0x00, 0x00, 0x04}},
    // Chromatic percussion: a bell, the modulator at seven times the carrier's frequency.
    {"chromatic percussion", {0x07, 0x01, 0x22, 0x00, 0xF6, 0xF5, 0x45, 0x45, 0x00, 0x00, 0x02}},
    // Organ: two sine operators heard together, an octave apart, held at full level.
    {"organ", {0x22, 0x21, 0x12, 0x02, 0xF0, 0xF0, 0x08, 0x07, 0x00, 0x00, 0x01}},
    // Guitar: a plucked string, bright at first, fading.
    {"guitar", {0x03, 0x01, 0x1C, 0x00, 0xF4, 0xF3, 0x55, 0x55, 0x00, 0x00, 0x0A}},
    // Bass: punchy attack, round body.
    {"bass", {0x21, 0x21, 0x14, 0x03, 0xF6, 0xF4, 0x7A, 0x28, 0x00, 0x00, 0x0A}},
    // Strings: a slow bow attack, vibrato, held.
    {"strings", {0x61, 0x61, 0x1E, 0x00, 0x73, 0x63, 0x24, 0x15, 0x00, 0x00, 0x08}},
    // Ensemble: a soft, wide pad for string sections and choirs.
    {"ensemble", {0x61, 0x61, 0x2C, 0x0E, 0x63, 0x52, 0x25, 0x16, 0x00, 0x00, 0x02}},
    // Brass: the modulator opens a little later than the carrier, so the tone brightens.
    {"brass", {0x21, 0x21, 0x16, 0x00, 0x63, 0x73, 0x17, 0x16, 0x00, 0x00, 0x0E}},
    // Reed: a half-sine modulator gives the hollow, reedy edge.
    {"reed", {0x31, 0x21, 0x1A, 0x00, 0x74, 0x73, 0x16, 0x16, 0x01, 0x00, 0x0A}},
    // Pipe: an almost pure tone with breathy vibrato.
    {"pipe", {0x61, 0x61, 0x2A, 0x00, 0x73, 0x72, 0x06, 0x06, 0x00, 0x00, 0x02}},
    // Synth lead: square-like, strong feedback.
    {"synth lead", {0x61, 0x61, 0x1A, 0x02, 0xF2, 0xF3, 0x34, 0x16, 0x01, 0x00, 0x0C}},
    // Synth pad: slow swell, long release.
    {"synth pad", {0x61, 0x61, 0x2C, 0x0E, 0x43, 0x42, 0x25, 0x13, 0x00, 0x00, 0x02}},
    // Synth effects: an eight-times modulator for a glassy, inharmonic tone.
    {"synth effects", {0x28, 0x21, 0x24, 0x00, 0x53, 0x64, 0x25, 0x27, 0x02, 0x00, 0x08}},
    // Ethnic: a twangy pluck (sitar, banjo, koto).
    {"ethnic", {0x05, 0x01, 0x1A, 0x00, 0xF5, 0xF4, 0x65, 0x56, 0x01, 0x00, 0x08}},
    // Percussive: a short struck tone (steel drums, wood block, taiko).
    {"percussive", {0x06, 0x01, 0x18, 0x00, 0xF8, 0xF7, 0x67, 0x68, 0x00, 0x00, 0x04}},
    // Sound effects: full feedback turns the modulator to noise.
    {"sound effects", {0x0F, 0x01, 0x00, 0x00, 0x5F, 0x5F, 0x24, 0x24, 0x00, 0x00, 0x0E}},
};

// Rhythm mode sounds a drum through one operator (snare, tom, cymbal, hi-hat)
// or both (bass drum); the records carry the same values in both halves.
const FmSound drumSounds[rhythmDrums] = {
    {"bass drum", {0x01, 0x01, 0x0A, 0x00, 0xF8, 0xF7, 0x68, 0x28, 0x00, 0x00, 0x00}},
    {"snare", {0x00, 0x00, 0x00, 0x00, 0xF8, 0xF8, 0x58, 0x58, 0x00, 0x00, 0x00}},
    {"tom", {0x02, 0x02, 0x00, 0x00, 0xF6, 0xF6, 0x47, 0x47, 0x00, 0x00, 0x00}},
    {"cymbal", {0x01, 0x01, 0x02, 0x02, 0xF4, 0xF4, 0x45, 0x45, 0x00, 0x00, 0x00}},
    {"hi-hat", {0x01, 0x01, 0x01, 0x01, 0xFA, 0xFA, 0x8A, 0x8A, 0x00, 0x00, 0x00}},
};

// Snare and hi-hat share one voice's pitch, tom and cymbal another: each pair
// is given one note so that neither detunes the other.
const uint8_t drumNote[rhythmDrums] = {36, 60, 55, 55, 60};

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

}  // namespace assetkit
