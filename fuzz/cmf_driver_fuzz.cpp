// SPDX-License-Identifier: MIT
// libFuzzer target: every input is taken as a CMF file and played by the FM
// music driver on a fresh machine, the song at the very end of its segment,
// with every far read and write checked against the song, its instrument
// block, the driver's block and the status byte. Any access outside them, a
// vector left hooked or the PIT left fast aborts the run.
//
//   cmf_driver_fuzz tests/on_machine/driver/corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/on_machine/driver/driver_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> song(data, data + size);
    std::vector<std::string> problems = driver_test::replaySong(song, 0.3);
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "cmf_driver_fuzz: %s\n", p.c_str());
        std::abort();
    }
    return 0;
}
