// make_song: writes the loader's theme as a CMF file.
//   make_song OUTPUT
// The file is written to OUTPUT.tmp and renamed over OUTPUT only when the
// whole song fits its fixed size; on any error OUTPUT is left untouched.
#include <cstdio>
#include <string>

#include "tools/make_song/cmf_writer.h"
#include "tools/make_song/composition.h"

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
    std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make_song: cannot write %s\n", tmp.c_str());
        return 1;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "make_song: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
