// SPDX-License-Identifier: MIT
#include "host/assetkit/exe_slots.h"

#include <algorithm>
#include <cstring>

#include "host/assetkit/song_import.h"

namespace assetkit {
namespace {

// Finds the asset directory inside a DOS executable, checks it, and reads or replaces the assets
// in its slots. Both readExeAssets and fillExeSlots start from readExeLayout, whose checks let
// them copy slot bytes without bounds tests of their own. Filling works in place on the caller's
// bytes and ends by parsing the result again. A layout belongs to the bytes it was read from.
constexpr char directoryMark[] = "LOADER ASSETS 1";  // and its NUL: 16 bytes
constexpr size_t markBytes = 16, entryBytes = 12;
constexpr size_t mzBytesInLastPage = 2, mzPages = 4, mzHeaderParagraphs = 8, pageBytes = 512;

// Does no bounds check, so the caller must know that at + 3 is inside. The top byte is widened
// before its shift because 128 or more would not fit a signed int.
uint32_t word32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t word16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace

// The first slot with the tag wins. The pointer leads into slots and is good only while that
// vector is unchanged.
const ExeSlot* ExeLayout::find(const std::string& tag) const {
    for (const ExeSlot& s : slots)
        if (s.tag == tag) return &s;
    return nullptr;
}

bool readExeLayout(const std::vector<uint8_t>& exe, ExeLayout& layout, std::string& error) {
    layout = ExeLayout{};
    if (exe.size() < 28 || exe[0] != 'M' || exe[1] != 'Z') {
        error = "not a DOS executable (no MZ header)";
        return false;
    }
    const uint32_t pages = word16(exe, mzPages), lastPage = word16(exe, mzBytesInLastPage);
    // The page count includes the last, partly used page, and a last-page count of 0 means that
    // page is full: 3 pages with 100 bytes in the last give 2 * 512 + 100 = 1124. With 0 pages the
    // subtraction wraps, which is why the test below looks at pages itself.
    const size_t fileBytes = lastPage == 0 ? pages * pageBytes : (pages - 1) * pageBytes + lastPage;
    layout.loadModuleStart = size_t{word16(exe, mzHeaderParagraphs)} * 16;
    layout.loadModuleEnd = fileBytes;
    if (pages == 0 || fileBytes > exe.size() || layout.loadModuleStart >= fileBytes) {
        error = "its MZ header does not match the file (" + std::to_string(exe.size()) + " bytes)";
        return false;
    }
    const uint8_t* mark = nullptr;
    const uint8_t* at = exe.data();
    const uint8_t* end = exe.data() + exe.size();
    while ((at = std::search(at, end, directoryMark, directoryMark + markBytes)) != end) {
        if (mark != nullptr) {
            error = "it holds two asset directories";
            return false;
        }
        // Steps one byte past the match so that the search goes on. A second mark is refused,
        // since nothing would tell which directory counts.
        mark = at++;
    }
    if (mark == nullptr) {
        error = "it has no asset directory (\"LOADER ASSETS 1\"): not a LOADER.EXE of ours";
        return false;
    }
    size_t markAt = static_cast<size_t>(mark - exe.data());
    // Ends only at the zero word or on an error. With the mark at 1000, entries start at 1016,
    // 1028 and so on.
    for (size_t entry = markAt + markBytes;; entry += entryBytes) {
        // Only four bytes are asked for here, because the closing zero word may be the last thing
        // in the file; a full entry is tested further down.
        if (entry + 4 > exe.size()) {
            error = "its asset directory runs off the end of the file";
            return false;
        }
        if (word32(exe, entry) == 0) {
            // A slot over the directory would rewrite the directory as it is
            // filled; two slots over one byte would each spoil the other.
            const size_t directoryEnd = entry + 4;
            for (size_t i = 0; i < layout.slots.size(); ++i) {
                const ExeSlot& s = layout.slots[i];
                // Both ranges exclude their end. With the mark at 1000 and four entries, the zero
                // word is at 1064 and the directory ends at 1068, so a slot may start there.
                if (s.fileOffset < directoryEnd && markAt < s.fileOffset + s.capacity) {
                    error = "its " + s.tag + " slot covers its asset directory";
                    return false;
                }
                for (size_t j = 0; j < i; ++j) {
                    const ExeSlot& o = layout.slots[j];
                    // Slots that merely touch pass: one at 2000 of 768 bytes ends where another at
                    // 2768 begins.
                    if (s.fileOffset < o.fileOffset + o.capacity && o.fileOffset < s.fileOffset + s.capacity) {
                        error = "its " + o.tag + " and " + s.tag + " slots overlap";
                        return false;
                    }
                }
            }
            break;
        }
        if (entry + entryBytes > exe.size()) {
            error = "its asset directory runs off the end of the file";
            return false;
        }
        ExeSlot slot{std::string(exe.begin() + static_cast<long>(entry), exe.begin() + static_cast<long>(entry) + 4),
                     markAt + word32(exe, entry + 4), word32(exe, entry + 8)};
        // loadModuleEnd is already known to be within the file, so a slot that passes here can be
        // read and written whole.
        if (slot.fileOffset < layout.loadModuleStart || slot.fileOffset + slot.capacity > layout.loadModuleEnd) {
            error = "its " + slot.tag + " slot lies outside what DOS loads";
            return false;
        }
        layout.slots.push_back(slot);
    }
    return true;
}

std::vector<uint8_t> slotBytes(const std::vector<uint8_t>& exe, const ExeSlot& slot) {
    return std::vector<uint8_t>(exe.begin() + static_cast<long>(slot.fileOffset),
                                exe.begin() + static_cast<long>(slot.fileOffset + slot.capacity));
}

// Works on local copies and sets assets only once every check has passed, so a failure leaves the
// caller's assets alone.
bool readExeAssets(const std::vector<uint8_t>& exe, ImageAssets& assets, std::string& error) {
    ExeLayout layout;
    if (!readExeLayout(exe, layout, error)) return false;
    std::vector<uint8_t> held[4];
    // The order matters: held uses the same indexes, and the size test below treats the first
    // three as exact and the last as an upper limit.
    const struct {
        const char* tag;
        size_t bytes;  // the slot's size the program is built for (the song's: at most)
    } wanted[] = {{"PICT", size_t{pictureWidth} * pictureHeight}, {"PALE", 768}, {"TEXT", 4000}, {"SONG", 65520}};
    for (size_t i = 0; i < 4; ++i) {
        const ExeSlot* slot = layout.find(wanted[i].tag);
        if (slot == nullptr) {
            error = std::string("it has no ") + wanted[i].tag + " slot";
            return false;
        }
        if (i < 3 ? slot->capacity != wanted[i].bytes : slot->capacity > wanted[i].bytes) {
            error = std::string("its ") + wanted[i].tag + " slot holds " + std::to_string(slot->capacity) +
                    " bytes, not the program's " + std::to_string(wanted[i].bytes);
            return false;
        }
        held[i] = slotBytes(exe, *slot);
    }
    // The DAC takes six bits a colour; a larger value is no palette of ours.
    auto tooBright = std::find_if(held[1].begin(), held[1].end(), [](uint8_t v) { return v > 63; });
    if (tooBright != held[1].end()) {
        error = "its palette slot holds " + std::to_string(*tooBright) + " at byte " +
                std::to_string(tooBright - held[1].begin()) + ", above the DAC's 63";
        return false;
    }
    CmfFacts facts;
    ImportReport song = checkCmf("its SONG slot", held[3], facts);
    if (!song.ok()) {
        error = song.error;
        return false;
    }
    // The slot's zeros after the song are the slot's, not the song's.
    size_t songEnd = held[3].size();
    while (songEnd > facts.musicEnd && held[3][songEnd - 1] == 0) --songEnd;
    // Trimming stops at musicEnd even if the song itself ends in zeros. In a 1000-byte slot with
    // musicEnd 600 and the last nonzero byte at 699, 700 bytes stay.
    held[3].resize(songEnd);
    assets.picture = PictureAsset{std::move(held[0]), std::move(held[1])};
    assets.endScreen = std::move(held[2]);
    assets.song = std::move(held[3]);
    return true;
}

// Slots are checked and written one after another, so after a false return exe may already hold
// some of the new assets; use it only on true.
bool fillExeSlots(std::vector<uint8_t>& exe, const ImageAssets& assets, std::string& error) {
    ExeLayout layout;
    if (!readExeLayout(exe, layout, error)) return false;
    struct Fill {
        const char* tag;
        // Points into assets, which must stay unchanged until the read-back is done.
        const std::vector<uint8_t>* bytes;
        bool exact;  // the slot must be exactly this long
    };
    std::vector<Fill> fills;
    if (assets.picture) {
        fills.push_back({"PICT", &assets.picture->pixels, true});
        fills.push_back({"PALE", &assets.picture->palette, true});
    }
    if (assets.endScreen) fills.push_back({"TEXT", &*assets.endScreen, true});
    if (assets.song) fills.push_back({"SONG", &*assets.song, false});
    for (const Fill& f : fills) {
        const ExeSlot* slot = layout.find(f.tag);
        if (slot == nullptr) {
            error = std::string("it has no ") + f.tag + " slot";
            return false;
        }
        if (f.exact ? slot->capacity != f.bytes->size() : slot->capacity < f.bytes->size()) {
            error = std::string("its ") + f.tag + " slot holds " + std::to_string(slot->capacity) +
                    " bytes, the asset is " + std::to_string(f.bytes->size());
            return false;
        }
        std::copy(f.bytes->begin(), f.bytes->end(), exe.begin() + static_cast<long>(slot->fileOffset));
        // Clears what a longer earlier song would leave behind the new one. For an exact slot this
        // range is empty.
        std::fill(exe.begin() + static_cast<long>(slot->fileOffset + f.bytes->size()),
                  exe.begin() + static_cast<long>(slot->fileOffset + slot->capacity), 0);
    }
    // Read back through a fresh look at the file: the directory still stands and each slot holds its asset.
    ExeLayout again;
    // An asset that itself contains the 16-byte mark is caught here, as a second directory.
    if (!readExeLayout(exe, again, error)) return false;
    for (const Fill& f : fills) {
        const ExeSlot* slot = again.find(f.tag);
        if (slot == nullptr || slot->capacity < f.bytes->size() ||
            !std::equal(f.bytes->begin(), f.bytes->end(), exe.begin() + static_cast<long>(slot->fileOffset))) {
            error = std::string("its ") + f.tag + " slot does not read back as written";
            return false;
        }
    }
    return true;
}

}  // namespace assetkit
