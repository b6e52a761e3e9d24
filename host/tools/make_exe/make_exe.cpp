// SPDX-License-Identifier: MIT
// Wraps a flat real-mode program image into a DOS MZ executable:
//   make_exe IMAGE INFO OUTPUT
// IMAGE is the program from offset 0x100 of its segment onwards (what
// objcopy -O binary writes); INFO is the linker's record for the header:
// entry offset, stack top, end of the loaded image, end of memory (32-bit
// little-endian words), then the number of relocations and the offset of each
// segment word to relocate.
//
// The program runs with CS = SS = its PSP's segment, which lies 0x10
// paragraphs below the load segment: the header's CS and SS are 0xFFF0. DOS
// gives the program exactly the memory it needs (maxalloc = minalloc), so the
// rest stays free for the blocks it allocates.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"

namespace {

constexpr uint32_t imageBase = 0x100;
constexpr uint16_t psp_relative_segment = 0xFFF0;

std::vector<uint8_t> readFile(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t word32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_exe IMAGE INFO OUTPUT\n");
        return 2;
    }
    bool imageOk = false, infoOk = false;
    std::vector<uint8_t> image = readFile(argv[1], imageOk);
    const std::vector<uint8_t> info = readFile(argv[2], infoOk);
    if (!imageOk || !infoOk) {
        std::fprintf(stderr, "make_exe: cannot read %s\n", imageOk ? argv[2] : argv[1]);
        return 1;
    }
    if (info.size() < 20 || info.size() < 20 + 4 * size_t{word32(info, 16)}) {
        std::fprintf(stderr, "make_exe: %s is not a linker record for an EXE\n", argv[2]);
        return 1;
    }
    const uint32_t entry = word32(info, 0), stackTop = word32(info, 4);
    const uint32_t loadEnd = word32(info, 8), memoryEnd = word32(info, 12);
    const uint32_t relocationCount = word32(info, 16);
    const uint32_t loadBytes = loadEnd - imageBase;
    if (image.size() > loadBytes) {
        std::fprintf(stderr, "make_exe: the image has %zu bytes, the record says %u\n", image.size(), loadBytes);
        return 1;
    }
    image.resize(loadBytes, 0);  // zero records below the assets may be missing at the end

    const uint32_t headerBytes = (28 + 4 * relocationCount + 15) / 16 * 16;
    std::vector<uint8_t> header(headerBytes, 0);
    const uint32_t fileBytes = headerBytes + loadBytes;
    const uint32_t extraParagraphs = (memoryEnd - loadEnd + 15) / 16;
    header[0] = 'M';
    header[1] = 'Z';
    put16(header, 2, fileBytes % 512);
    put16(header, 4, (fileBytes + 511) / 512);
    put16(header, 6, relocationCount);
    put16(header, 8, headerBytes / 16);
    put16(header, 10, extraParagraphs);  // minalloc
    put16(header, 12, extraParagraphs);  // maxalloc
    put16(header, 14, psp_relative_segment);
    put16(header, 16, stackTop);
    put16(header, 20, entry);
    put16(header, 22, psp_relative_segment);
    put16(header, 24, 28);
    for (uint32_t i = 0; i < relocationCount; ++i) {
        const uint32_t at = word32(info, 20 + 4 * i) - imageBase;  // from the start of the load module
        if (at + 2 > loadBytes) {
            std::fprintf(stderr, "make_exe: relocation %u lies outside the image\n", i);
            return 1;
        }
        put16(header, 28 + 4 * i, at & 0x0F);
        put16(header, 30 + 4 * i, at >> 4);
    }
    if (stackTop > 0x10000 || entry >= 0x10000) {
        std::fprintf(stderr, "make_exe: entry or stack outside the first 64 KB\n");
        return 1;
    }

    file_output::OutputGroup outputs;
    std::string error;
    file_output::OutputFile* out = outputs.create("OUTPUT.EXE", argv[3], error);
    if (out == nullptr || !out->write(header.data(), header.size()) || !out->write(image.data(), image.size()) ||
        !outputs.commit(error)) {
        std::fprintf(stderr, "make_exe: %s\n", error.empty() ? out->error().c_str() : error.c_str());
        return 1;
    }
    return 0;
}
