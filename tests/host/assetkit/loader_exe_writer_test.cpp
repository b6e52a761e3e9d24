// SPDX-License-Identifier: MIT
// make_loader_exe: LOADER.EXE with the user's assets in its slots, every other
// byte as the build made it; an input or template it cannot use writes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/assetkit/exe_slots.h"
#include "host/assetkit/song_import.h"
#include "tests/host/assetkit/tool_runner.h"

namespace {

using namespace asset_tools;
namespace fs = std::filesystem;

fs::path sample(const char* name) { return sourceDir() / "tests/host/assetkit/own_loader" / name; }
// The build's own EXE serves twice: as the file the output is compared with, and as the raw
// material for the altered templates in the refusal test.
fs::path builtExe() { return toolPath("dos/LOADER.EXE"); }

std::vector<uint8_t> toBytes(const std::vector<unsigned char>& v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// The expected slot contents are made apart from make_loader_exe: picture, palette and end screen
// by the single-purpose tools, the song by importSong in this process. The EXE is then checked
// against them slot by slot, and against the build's LOADER.EXE outside the slots.
TEST(LoaderExeWriter, FillsTheSlotsWithWhatTheToolsMakeAndLeavesTheRest) {
    fs::path dir = freshFolder();
    Outcome made = runTool("make_loader_exe",
                           {"--picture", sample("photo.png").string(), "--end-screen", sample("bbs.ans").string(),
                            "--song", sample("tune.mid").string(), (dir / "MYBBS.EXE").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    ASSERT_EQ(runTool("png_to_picture",
                      {sample("photo.png").string(), (dir / "picture.bin").string(), (dir / "palette.bin").string()})
                  .exitCode,
              0);
    ASSERT_EQ(runTool("ansi_to_bin", {sample("bbs.ans").string(), (dir / "end_screen.bin").string()}).exitCode, 0);
    std::vector<uint8_t> song;
    ASSERT_TRUE(assetkit::importSong(sample("tune.mid").string(), assetkit::SongOptions{}, song).ok());

    std::vector<uint8_t> exe = toBytes(readBytes(dir / "MYBBS.EXE")), original = toBytes(readBytes(builtExe()));
    // The loops below index both files and inSlot with one i, so unequal sizes have to stop the
    // test here.
    ASSERT_EQ(exe.size(), original.size());
    assetkit::ExeLayout layout;
    std::string error;
    ASSERT_TRUE(assetkit::readExeLayout(exe, layout, error)) << error;
    const struct {
        const char* tag;
        std::vector<uint8_t> bytes;
    } expected[] = {
        {"PICT", toBytes(readBytes(dir / "picture.bin"))},
        {"PALE", toBytes(readBytes(dir / "palette.bin"))},
        {"TEXT", toBytes(readBytes(dir / "end_screen.bin"))},
        {"SONG", song},
    };
    // One flag per file byte. A slot is marked over its full capacity, not just the asset's
    // length, because the padding after a short asset may differ from the build's bytes too.
    std::vector<bool> inSlot(exe.size(), false);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.tag);
        const assetkit::ExeSlot* slot = layout.find(e.tag);
        ASSERT_NE(slot, nullptr);
        std::vector<uint8_t> held = assetkit::slotBytes(exe, *slot);
        // std::equal reads e.bytes.size() bytes from held without checking where held ends, so a
        // shorter slot has to stop the test first.
        ASSERT_GE(held.size(), e.bytes.size());
        EXPECT_TRUE(std::equal(e.bytes.begin(), e.bytes.end(), held.begin()));
        // Zeros up to the slot's end show that nothing of a longer built-in asset is left behind a
        // shorter new one.
        for (size_t i = e.bytes.size(); i < held.size(); ++i) ASSERT_EQ(held[i], 0) << "slot byte " << i;
        for (size_t i = 0; i < slot->capacity; ++i) inSlot[slot->fileOffset + i] = true;
    }
    size_t changedOutside = 0;
    // Adds 1 for a byte that differs and lies in no slot, so a stray write gives one failure with
    // a count, not one per byte.
    for (size_t i = 0; i < exe.size(); ++i) changedOutside += !inSlot[i] && exe[i] != original[i];
    EXPECT_EQ(changedOutside, 0u) << "bytes changed outside the slots";

    // Nothing chosen: the build's own LOADER.EXE, byte for byte.
    ASSERT_EQ(runTool("make_loader_exe", {(dir / "SAME.EXE").string()}).exitCode, 0);
    EXPECT_EQ(toBytes(readBytes(dir / "SAME.EXE")), original);

    // The assets read back out of the EXE make the same EXE again, and the
    // loader shows them as it shows the files they were made from.
    ASSERT_EQ(runTool("make_loader_exe", {"--assets-from", (dir / "MYBBS.EXE").string(), (dir / "COPY.EXE").string()})
                  .exitCode,
              0);
    EXPECT_EQ(toBytes(readBytes(dir / "COPY.EXE")), exe);
    // Esc comes at 9, after the screenshot at 8. The @8 is no part of the file name, so the
    // comparison below reads files.png and exe.png.
    const std::vector<std::string> shots = {"--headless", "--keys", "esc@9", "--hold", "0"};
    std::vector<std::string> fromFiles = shots, fromExe = shots;
    fromFiles.insert(fromFiles.end(), {"--picture", sample("photo.png").string(), "--end-screen",
                                       sample("bbs.ans").string(), "--song", sample("tune.mid").string(), "--wav",
                                       (dir / "files.wav").string(), "--screenshot", (dir / "files.png@8").string()});
    fromExe.insert(fromExe.end(), {"--assets-from", (dir / "MYBBS.EXE").string(), "--wav", (dir / "exe.wav").string(),
                                   "--screenshot", (dir / "exe.png@8").string()});
    ASSERT_EQ(runTool("loader", fromFiles).exitCode, 0);
    ASSERT_EQ(runTool("loader", fromExe).exitCode, 0);
    EXPECT_EQ(readBytes(dir / "exe.png"), readBytes(dir / "files.png"));
    EXPECT_EQ(readBytes(dir / "exe.wav"), readBytes(dir / "files.wav"));
}

TEST(LoaderExeWriter, RefusesWhatItCannotUseAndWritesNothing) {
    fs::path dir = freshFolder();
    // The letters after MZ land in header fields: "ut" at byte 4 is the page count, 0x7475 or
    // 29813 pages of 512 bytes, while the file has 36 bytes.
    writeBytes(dir / "not.exe", "MZ but nothing else of an executable");
    std::vector<unsigned char> exe = readBytes(builtExe());
    // Another program: a 512-byte MZ file, 32 bytes of header, no asset directory.
    std::string foreign(512, '\x90');
    // Little-endian words after MZ: 0 bytes in the last page means a full one, 1 page of 512
    // bytes, 0 relocations, 2 paragraphs of 16 bytes. These sizes agree with the file, so only the
    // absent directory is left to refuse.
    const char header[10] = {'M', 'Z', 0, 0, 1, 0, 0, 0, 2, 0};
    foreign.replace(0, 10, header, 10);
    writeBytes(dir / "foreign.exe", foreign);
    // The same EXE whose song slot says 100 bytes.
    std::string small(exe.begin(), exe.end());
    // The marker is 15 characters and a NUL. The explicit 16 keeps the NUL in the search, and the
    // first entry follows at mark + 16.
    size_t mark = small.find(std::string("LOADER ASSETS 1\0", 16));
    ASSERT_NE(mark, std::string::npos);
    // An entry is 12 bytes: tag, offset and size of 4 bytes each; a tag of four zeros ends the
    // list. Writing 100, 0, 0 from entry + 8 sets the low three bytes of the little-endian size.
    for (size_t entry = mark + 16; small.compare(entry, 4, "\0\0\0\0", 4) != 0; entry += 12)
        if (small.compare(entry, 4, "SONG") == 0) small[entry + 8] = 100, small[entry + 9] = 0, small[entry + 10] = 0;
    writeBytes(dir / "small.exe", small);
    // The same EXE whose TEXT slot starts at the directory's first entry, so filling it overwrites the
    // directory; and one whose SONG slot starts where the picture's does.
    std::string covering(exe.begin(), exe.end()), overlapping = covering;
    size_t pictureOffset = 0;
    for (size_t entry = mark + 16; covering.compare(entry, 4, "\0\0\0\0", 4) != 0; entry += 12) {
        // Offsets count from the marker's start: 0x10 is 16, just past the marker. Four bytes
        // replace four, so nothing behind them moves.
        if (covering.compare(entry, 4, "TEXT") == 0) covering.replace(entry + 4, 4, std::string("\x10\0\0\0", 4));
        // This is where the PICT entry's offset field lies in the file, not the offset stored in
        // it.
        if (covering.compare(entry, 4, "PICT") == 0) pictureOffset = entry + 4;
    }
    // The four bytes can come from covering because only its TEXT entry was changed.
    for (size_t entry = mark + 16; overlapping.compare(entry, 4, "\0\0\0\0", 4) != 0; entry += 12)
        if (overlapping.compare(entry, 4, "SONG") == 0) overlapping.replace(entry + 4, 4, covering, pictureOffset, 4);
    writeBytes(dir / "covering.exe", covering);
    writeBytes(dir / "zeros.bin", std::string(4000, '\0'));  // an end screen whose cells end the directory
    writeBytes(dir / "overlapping.exe", overlapping);
    // Thirty line feeds put the x on row 31, the row the message has to name.
    writeBytes(dir / "tall.ans", std::string(30, '\n') + "x");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {"a template that is no EXE", {"--template", (dir / "not.exe").string()}, "does not match the file"},
        {"a template without asset slots", {"--template", (dir / "foreign.exe").string()}, "no asset directory"},
        {"a song larger than the template's slot",
         {"--template", (dir / "small.exe").string(), "--song", sample("tune.mid").string()},
         "SONG slot holds 100 bytes"},
        {"a template whose TEXT slot covers its asset directory",
         {"--template", (dir / "covering.exe").string(), "--end-screen", (dir / "zeros.bin").string()},
         "its TEXT slot covers its asset directory"},
        {"a template whose slots overlap", {"--template", (dir / "overlapping.exe").string()}, "overlap"},
        {"an end screen whose rows that show are blank", {"--end-screen", (dir / "tall.ans").string()},
         "--end-screen-rows 31 shows it"},
        {"a missing picture", {"--picture", (dir / "absent.png").string()}, "cannot read"},
        {"assets from an EXE without slots", {"--assets-from", (dir / "foreign.exe").string()}, "no asset directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.arguments;
        // The cases share one output name and folder, so OUT.EXE must still be absent after each
        // run.
        args.push_back((dir / "OUT.EXE").string());
        Outcome out = runTool("make_loader_exe", args);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.errors.find(c.message), std::string::npos) << out.errors;
        EXPECT_FALSE(fs::exists(dir / "OUT.EXE"));
    }
    // One look after the loop covers the runs of all the cases: none may leave a .part file
    // behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// A name DOS cannot run is no error: the EXE is written with exit code 0 and the output only
// advises renaming. The false cases are nine characters before the dot, a space, a second dot, a
// wrong or absent extension, the device names CON and LPT1 in either letter case, and a plus sign.
TEST(LoaderExeWriter, SaysWhenTheNameIsNoneDosRuns) {
    const struct {
        const char* name;
        bool runs;
    } cases[] = {
        {"MYBBS.EXE", true},   {"mybbs.exe", true},      {"A-B_C~1.EXE", true}, {"NINECHARS.EXE", false},
        {"MY BBS.EXE", false}, {"MYBBS.COM.EXE", false}, {"MYBBS.TXT", false},  {"MYBBS", false},
        {"CON.EXE", false},    {"lpt1.exe", false},      {"MYBBS+.EXE", false},
    };
    fs::path dir = freshFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = runTool("make_loader_exe", {(dir / c.name).string()});
        ASSERT_EQ(out.exitCode, 0) << out.errors;
        // Comparing with runs checks both directions: the advice has to be absent for a good name
        // and present for a bad one.
        EXPECT_EQ(out.output.find("rename it to an 8.3 name") == std::string::npos, c.runs) << out.output;
    }
}

}  // namespace
