// SPDX-License-Identifier: MIT
// libFuzzer target: every input is taken as the user's song, as the loader and
// make_loader_exe read one: a CMF file checked as our driver plays it, or a
// Standard MIDI File converted to CMF and checked the same way. Every input
// must be answered with a song that fits the slot or a message; a converted
// song must pass the CMF check. The sanitizers catch any access outside the
// file and any overflow on the way.
//
//   song_import_fuzz tests/host/assetkit/song_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/assetkit/song_import.h"
#include "program/assets/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size), cmf;
    assetkit::ImportReport report = assetkit::importSongBytes("fuzz", file, assetkit::SongOptions{}, cmf);
    if (!report.ok()) {
        if (report.error.empty()) std::abort();
        return 0;
    }
    assetkit::CmfFacts facts;
    if (cmf.size() > assets::songSlotBytes || !assetkit::checkCmf("fuzz", cmf, facts).ok() || facts.notes == 0) {
        std::fprintf(stderr, "song_import_fuzz: a song was taken that the CMF check refuses\n");
        std::abort();
    }
    return 0;
}
