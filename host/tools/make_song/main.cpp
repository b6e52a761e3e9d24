// SPDX-License-Identifier: MIT
// make_song: writes the loader's theme as a CMF file.
//   make_song OUTPUT
// The file is written beside OUTPUT and renamed over it only when the whole
// song fits its fixed size; on any error OUTPUT is left untouched.
#include <cstdio>
#include <string>

#include "host/file_output/output_group.h"
#include "host/tools/make_song/cmf_writer.h"
#include "host/tools/make_song/composition.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_song OUTPUT\n");
        return 2;
    }
    song::Score score;
    song::composeTheme(score);
    if (!score.error().empty()) {
        std::fprintf(stderr, "make_song: %s\n", score.error().c_str());
        return 1;
    }
    std::vector<song::Event> events = score.sortedEvents();
    song::CmfLayout layout;
    std::string error;
    std::vector<uint8_t> file =
        song::writeCmf(events, song::songInstruments, layout, "Loader theme for OPL2 in rhythm mode. ", error);
    double seconds = song::tickOfStep(score.lastStep()) / static_cast<double>(song::ticksPerSecond);
    std::fprintf(stderr, "make_song: %zu events, music %zu bytes of %zu, %.1f s\n", events.size(),
                 song::encodedMusicBytes(events), layout.fileBytes - layout.musicOffset, seconds);
    if (file.empty()) {
        std::fprintf(stderr, "make_song: %s; %s not written\n", error.c_str(), argv[1]);
        return 1;
    }
    if (!file_output::writeFiles({{"OUTPUT", argv[1], file.data(), file.size()}}, error)) {
        std::fprintf(stderr, "make_song: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
