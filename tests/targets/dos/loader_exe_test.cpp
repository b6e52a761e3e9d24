// SPDX-License-Identifier: MIT
// LOADER.EXE as DOS loads it: the MZ header, the asset slots, and the driver
// image whose stubs reach the driver's code in the EXE.
#include <gtest/gtest.h>

#include "host/assetkit/exe_slots.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint16_t word16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

std::string dataFile(const char* name) { return std::string(LOADER_SOURCE_DIR) + "/program/assets/data/" + name; }

struct Exe {
    Bytes file = readFile(LOADER_EXE);
    size_t headerBytes() const { return word16(file, 8) * size_t{16}; }
    // The file offset of a slot, found through the asset directory (0 when missing).
    size_t slot(const char* tag, uint32_t* capacity = nullptr) const {
        assetkit::ExeLayout layout;
        std::string error;
        if (!assetkit::readExeLayout(file, layout, error)) return 0;
        const assetkit::ExeSlot* found = layout.find(tag);
        if (found == nullptr) return 0;
        if (capacity) *capacity = found->capacity;
        return found->fileOffset;
    }
};

TEST(LoaderExe, HeaderRunsInThePspSegmentWithExactlyTheMemoryItNeeds) {
    Exe exe;
    ASSERT_GT(exe.file.size(), 0x1000u) << LOADER_EXE;
    EXPECT_EQ(exe.file[0], 'M');
    EXPECT_EQ(exe.file[1], 'Z');
    const size_t pages = word16(exe.file, 4), lastPage = word16(exe.file, 2);
    EXPECT_EQ(exe.file.size(), (pages - (lastPage ? 1 : 0)) * 512 + lastPage);
    EXPECT_EQ(word16(exe.file, 10), word16(exe.file, 12)) << "maxalloc = minalloc leaves DOS memory for the driver";
    EXPECT_EQ(word16(exe.file, 14), 0xFFF0) << "SS = PSP";
    EXPECT_EQ(word16(exe.file, 22), 0xFFF0) << "CS = PSP";
    EXPECT_EQ(word16(exe.file, 20), 0x100);
    EXPECT_LE(word16(exe.file, 16), 0xFFFF);
    // The load module plus the zeroed records must fit in conventional memory
    // beside DOS: 0x100 bytes of PSP, image, extra paragraphs.
    const size_t memory = 0x100 + exe.file.size() - exe.headerBytes() + word16(exe.file, 10) * size_t{16};
    EXPECT_LT(memory, 560u * 1024);
}

TEST(LoaderExe, AssetSlotsHoldTheCommittedAssets) {
    Exe exe;
    const struct {
        const char* tag;
        const char* file;
    } slots[] = {{"PICT", "picture.bin"}, {"PALE", "palette.bin"}, {"TEXT", "end_screen.bin"}, {"SONG", "song.bin"}};
    for (const auto& s : slots) {
        SCOPED_TRACE(s.tag);
        uint32_t capacity = 0;
        const size_t at = exe.slot(s.tag, &capacity);
        ASSERT_NE(at, 0u);
        const Bytes stored = readFile(dataFile(s.file));
        ASSERT_LE(stored.size(), capacity);
        ASSERT_LE(at + capacity, exe.file.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), exe.file.begin() + at));
        EXPECT_TRUE(std::all_of(exe.file.begin() + at + stored.size(), exe.file.begin() + at + capacity,
                                [](uint8_t b) { return b == 0; }));
    }
}

// Each stub is PUSH CS / JMP FAR thunk, whose segment word DOS relocates to
// the program's segment; the rest of the image is the committed driver image.
TEST(LoaderExe, DriverImageIsTheCommittedOneWithRealStubs) {
    Exe exe;
    uint32_t capacity = 0;
    const size_t image = exe.slot("FMDR", &capacity);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(capacity, 5300u);
    const Bytes stored = readFile(dataFile("fm_driver.bin"));
    ASSERT_EQ(stored.size(), 5300u);

    const size_t stubs[] = {0x10, 0x18, 0x20};
    std::vector<bool> inStub(stored.size(), false);
    std::vector<size_t> segmentWords;
    std::set<uint16_t> thunks;
    for (size_t stub : stubs) {
        SCOPED_TRACE(stub);
        EXPECT_EQ(exe.file[image + stub], 0x0E) << "PUSH CS";
        EXPECT_EQ(exe.file[image + stub + 1], 0xEA) << "JMP FAR";
        EXPECT_EQ(word16(exe.file, image + stub + 4), 0xFFF0);
        thunks.insert(word16(exe.file, image + stub + 2));
        for (size_t i = stub; i < stub + 6; ++i) inStub[i] = true;
        segmentWords.push_back(image + stub + 4 - exe.headerBytes());
    }
    size_t differing = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (!inStub[i] && exe.file[image + i] != stored[i]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(thunks.size(), 3u) << "entry, timer and keyboard reach three different thunks";

    // The relocation table lists exactly those three segment words.
    const size_t count = word16(exe.file, 6), table = word16(exe.file, 24);
    std::vector<size_t> relocated;
    for (size_t i = 0; i < count; ++i) {
        relocated.push_back(word16(exe.file, table + 4 * i + 2) * size_t{16} + word16(exe.file, table + 4 * i));
    }
    EXPECT_EQ(relocated, segmentWords);
}

}  // namespace
