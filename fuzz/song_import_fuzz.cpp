// SPDX-License-Identifier: MIT
// libFuzzer target: every input is taken as the user's song, as the loader and
// make_loader_exe read one: a CMF file checked as our driver plays it, or a
// Standard MIDI File converted to CMF and checked the same way. The input's
// length picks the conversion's options, so that one corpus reaches them all:
// each drum mode, a song cut at a moment or whole, and the MIDI reader with
// bounds small enough to be met (its kept events, its count of note moments).
// Every input must be answered with a song that fits the slot or a message; a
// converted song must pass the CMF check and end where it was cut. The
// sanitizers catch any access outside the file and any overflow on the way.
//
//   song_import_fuzz tests/host/assetkit/song_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/assetkit/midi_file.h"
#include "host/assetkit/song_import.h"
#include "program/assets/assets.h"

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "song_import_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size), cmf;
    const assetkit::DrumMode modes[] = {assetkit::DrumMode::rhythm, assetkit::DrumMode::melodic,
                                        assetkit::DrumMode::off};
    const double cuts[] = {0, 0.05, 1.5, 40};
    assetkit::SongOptions options;
    options.drums = modes[size % 3];
    options.keepSeconds = cuts[(size / 3) % 4];

    // The reader alone, with bounds a small file can meet.
    assetkit::MidiLimits limits;
    limits.keepSeconds = options.keepSeconds;
    limits.slotBytes = 120;
    limits.maxEvents = 40;
    assetkit::MidiFile midi;
    std::string error;
    if (!assetkit::readMidiFile("fuzz", file, midi, error, limits)) {
        if (error.empty()) fault("the MIDI reader refused a file without a message");
    } else if (midi.events.size() > limits.maxEvents) {
        fault("the MIDI reader kept more events than its bound");
    }

    assetkit::ImportReport report = assetkit::importSongBytes("fuzz", file, options, cmf);
    if (!report.ok()) {
        if (report.error.empty()) fault("a song was refused without a message");
        return 0;
    }
    assetkit::CmfFacts facts;
    if (cmf.size() > assets::songSlotBytes || !assetkit::checkCmf("fuzz", cmf, facts).ok() || facts.notes == 0)
        fault("a song was taken that the CMF check refuses");
    const bool midiFile = size >= 4 && data[0] == 'M';
    if (midiFile && options.keepSeconds > 0 && static_cast<double>(facts.ticks) / facts.clock > options.keepSeconds + 0.01)
        fault("a song cut at a moment runs past it");
    return 0;
}
