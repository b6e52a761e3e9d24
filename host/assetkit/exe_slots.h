// SPDX-License-Identifier: MIT
// The asset slots of a finished LOADER.EXE (targets/dos/README.md): the file holds an
// asset directory, found by its 16-byte mark "LOADER ASSETS 1" and a NUL,
// followed by 12-byte entries (a 4-character tag, the slot's distance in bytes
// from the mark, its capacity, both 32-bit little-endian) and a zero word.
// A slot holds its asset from its first byte and zeros behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/image_assets.h"

namespace assetkit {

struct ExeSlot {
    std::string tag;
    size_t fileOffset = 0;
    uint32_t capacity = 0;
};

struct ExeLayout {
    size_t loadModuleStart = 0, loadModuleEnd = 0;  // the bytes DOS loads, from the MZ header
    std::vector<ExeSlot> slots;
    const ExeSlot* find(const std::string& tag) const;
};

// Reads the MZ header and the asset directory; false with what is wrong.
bool readExeLayout(const std::vector<uint8_t>& exe, ExeLayout& layout, std::string& error);

// Puts the given assets into their slots (those not given keep what the EXE
// holds) and reads them back; false with the reason (a slot missing or too
// small, a slot outside what DOS loads).
bool fillExeSlots(std::vector<uint8_t>& exe, const ImageAssets& assets, std::string& error);

// The bytes of a slot as the EXE holds them.
std::vector<uint8_t> slotBytes(const std::vector<uint8_t>& exe, const ExeSlot& slot);

// The picture, palette, end screen and song a LOADER.EXE carries, each
// checked as the program would take it (a 6-bit palette, a CMF song the
// driver plays); false with what is wrong.
bool readExeAssets(const std::vector<uint8_t>& exe, ImageAssets& assets, std::string& error);

}  // namespace assetkit
