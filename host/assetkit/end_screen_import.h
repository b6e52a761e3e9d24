// SPDX-License-Identifier: MIT
// The end screen from a user's file: ANSI art (.ans and anything else, with or
// without a SAUCE record) or a raw BIN dump of 80-column rows (a name ending
// in .bin, or a SAUCE record that says BinaryText). Art of any height is
// taken: the end screen is the 23 of its rows that the slide brings into view
// (from the first, or from the row asked for), and the notes say what is cut.
// A picture, a song or a program given as the end screen is refused as what
// it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/assetkit/import_report.h"
#include "host/assetkit/text_screen.h"

namespace assetkit {

// Fills `screen` (rows 23 and 24 stored as spaces with attribute 0x0F) with
// the art's 23 rows from `firstRow` (counted from 1), or says in
// report.error what is wrong; report.notes tell of rows cut and of iCE
// colours.
ImportReport importEndScreen(const std::string& path, int firstRow, ansi::Screen& screen);
// The same from bytes already read; `name` is used for the kind and messages.
ImportReport importEndScreenBytes(const std::string& name, const std::vector<uint8_t>& file, int firstRow,
                                  ansi::Screen& screen);

}  // namespace assetkit
