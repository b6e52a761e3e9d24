// SPDX-License-Identifier: MIT
// A picture of the end screen as the VGA shows it in 80x25 text mode when
// the slide has stopped (its rows 0-22 on screen rows 3-25 counted from 1):
// 9x16 character cells, the sixteen standard text colours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/assetkit/text_screen.h"

namespace ansi {

// Writes a 720x400 PNG into `file` (named `path` in messages); returns an
// empty string or what went wrong.
std::string writePreview(const Screen& screen, std::FILE* file, const char* path);

}  // namespace ansi
