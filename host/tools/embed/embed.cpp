// SPDX-License-Identifier: MIT
// Turns a binary asset file into a C++ source file that fills its slot in the
// program image:
//   embed INPUT NAME OUTPUT [CAPACITY]
// defines `uint8_t NAME_data[]` and `uint32_t NAME_size` (the file's length)
// in namespace assets::embedded, as declared in program/assets/embedded_slots.h. With
// CAPACITY (a constant of program/assets/assets.h, e.g. songSlotBytes) the slot is
// that long, the file at its start and zeros behind it; a file longer than the
// slot fails to compile.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: embed INPUT NAME OUTPUT [CAPACITY]\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    const std::string capacity = argc == 5 ? argv[4] : "";
    file_output::OutputGroup outputs;
    std::string error;
    file_output::OutputFile* file = outputs.create("OUTPUT", argv[3], error);
    if (file == nullptr) {
        std::fprintf(stderr, "embed: %s\n", error.c_str());
        return 1;
    }
    std::FILE* out = file->stream();
    std::fprintf(
        out,
        "// Generated from %s. Do not edit.\n#include \"program/assets/assets.h\"\n#include \"program/assets/embedded_slots.h\"\n\n",
        argv[1]);
    std::fputs("namespace assets::embedded {\n", out);
    std::fprintf(out, "uint32_t %s_size = %zu;\n", argv[2], bytes.size());
    std::fprintf(out, "alignas(16) uint8_t %s_data[%s] = {", argv[2], capacity.c_str());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) std::fputs("\n", out);
        std::fprintf(out, "%u,", bytes[i]);
    }
    std::fputs("\n};\n}  // namespace assets::embedded\n", out);
    if (!outputs.commit(error)) {
        std::fprintf(stderr, "embed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
