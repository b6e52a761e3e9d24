// SPDX-License-Identifier: MIT
// libFuzzer target: every input is taken as an end screen twice, as ANSI art
// and as a BIN dump, as the loader and ansi_to_bin read one. The reader must
// answer every input with a screen or a message, within the 80x25 cells; a
// screen it takes must have its two hidden rows blank. AddressSanitizer and
// UndefinedBehaviorSanitizer catch any access outside the cells and any
// overflow on the way.
//
//   ansi_reader_fuzz tests/host/assetkit/ansi_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/assetkit/end_screen_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    // The first byte chooses the art's first row that shows, so tall art is cut anywhere.
    const int firstRow = size > 0 ? 1 + data[0] % 64 : 1;
    for (const char* name : {"fuzz.ans", "fuzz.bin"}) {
        ansi::Screen screen;
        assetkit::ImportReport report = assetkit::importEndScreenBytes(name, file, firstRow, screen);
        if (screen.cells.size() != ansi::screenBytes) std::abort();
        if (!report.ok()) {
            if (report.error.empty()) std::abort();
            continue;
        }
        for (size_t at = ansi::firstHiddenRow * ansi::columns * 2; at < ansi::screenBytes; at += 2) {
            if (screen.cells[at] != ansi::space || screen.cells[at + 1] != ansi::blankAttribute) {
                std::fprintf(stderr, "ansi_reader_fuzz: a taken screen with a hidden cell drawn at byte %zu\n", at);
                std::abort();
            }
        }
    }
    return 0;
}
