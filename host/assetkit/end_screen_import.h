// SPDX-License-Identifier: MIT
// The end screen from a user's file: ANSI art (.ans and anything else, with or
// without a SAUCE record) or a raw BIN dump of 4,000 bytes (a name ending in
// .bin, or a SAUCE record that says BinaryText).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"
#include "host/assetkit/text_screen.h"

namespace assetkit {

// Fills `screen` (rows 23 and 24 stored as spaces with attribute 0x0F) or
// says in report.error what is wrong; report.notes tell of iCE colours.
ImportReport importEndScreen(const std::string& path, ansi::Screen& screen);
// The same from bytes already read; `name` is used for the kind and messages.
ImportReport importEndScreenBytes(const std::string& name, const std::vector<uint8_t>& file, ansi::Screen& screen);

}  // namespace assetkit
