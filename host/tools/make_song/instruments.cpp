// SPDX-License-Identifier: MIT
#include "host/tools/make_song/instruments.h"

namespace song {

// Register bits used below:
//   20h  0x80 AM, 0x40 vibrato, 0x20 sustaining envelope, 0x10 KSR, low nibble MULT
//   60h  attack rate (high nibble) and decay rate, 15 = fastest
//   80h  sustain level (high nibble, 0 = loudest, 3 dB a step) and release rate
// Drums in rhythm mode sound through one operator (snare, tom, cymbal, hi-hat)
// or both (bass drum); their records carry the same values in both halves so
// either half may be the one a player writes.
const Instrument songInstruments[instrumentCount] = {
    // Bright lead: half-sine modulator with strong feedback gives a reedy,
    // square-like tone; vibrato on both operators, short release.
    {"lead", 0x61, 0x61, 0x1A, 0x02, 0xF2, 0xF3, 0x34, 0x16, 0x01, 0x00, 0x0C},
    // Punchy FM bass: the modulator's fast decay to a low sustain makes the
    // bright attack of each note, the carrier holds a round body.
    {"bass", 0x21, 0x21, 0x14, 0x03, 0xF6, 0xF4, 0x7A, 0x28, 0x00, 0x00, 0x0A},
    // Pluck for arpeggios: non-sustaining envelopes, the tone dies away
    // within the sixteenth; a touch quieter than the lead.
    {"pluck", 0x02, 0x01, 0x20, 0x06, 0xF6, 0xF6, 0x56, 0x56, 0x02, 0x00, 0x06},
    // Soft pad: slow attack, long sustain, little modulation and vibrato.
    {"pad", 0x61, 0x61, 0x2C, 0x0E, 0x63, 0x52, 0x25, 0x16, 0x00, 0x00, 0x02},
    // Electric-piano keys: the modulator's quick decay gives a bell-like
    // tine at the start, then a mellow decaying body.
    {"keys", 0x01, 0x01, 0x1C, 0x02, 0xF5, 0xF2, 0x77, 0x36, 0x00, 0x00, 0x04},
    // Bass drum (both operators of channel 6): a thump that decays on its own.
    {"bass drum", 0x01, 0x01, 0x0A, 0x00, 0xF8, 0xF7, 0x68, 0x28, 0x00, 0x00, 0x00},
    // Snare (carrier of channel 7): fast attack, quick percussive decay.
    {"snare", 0x00, 0x00, 0x00, 0x00, 0xF8, 0xF8, 0x58, 0x58, 0x00, 0x00, 0x00},
    // Tom (modulator of channel 8): a little longer ring than the snare.
    {"tom", 0x02, 0x02, 0x00, 0x00, 0xF6, 0xF6, 0x47, 0x47, 0x00, 0x00, 0x00},
    // Hi-hat (modulator of channel 7): very short and a little quieter.
    {"hi-hat", 0x01, 0x01, 0x01, 0x01, 0xFA, 0xFA, 0x8A, 0x8A, 0x00, 0x00, 0x00},
    // Cymbal (carrier of channel 8): a long shimmering decay for crashes.
    {"cymbal", 0x01, 0x01, 0x02, 0x02, 0xF4, 0xF4, 0x45, 0x45, 0x00, 0x00, 0x00},
};

}  // namespace song
