// SPDX-License-Identifier: MIT
// What a file is, from its first bytes: so that a picture given as an end
// screen, or a song given as a picture, is refused for what it is instead of
// read as garbage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

enum class FileKind {
    unknown,  // nothing recognised: perhaps text
    png,
    jpeg,
    gif,
    webp,
    bmp,
    tiff,
    heif,  // HEIC and AVIF
    svg,   // XML text whose first element is <svg>, or gzip with a name ending .svgz
    tga,   // no signature: a name ending .tga whose header holds together
    midi,
    cmf,
    wav,
    dosProgram,
    elf,
    zip,
    gzip,
    pdf,
};

// `name` decides only where the bytes cannot (TGA, SVGZ).
FileKind fileKindOf(const std::string& name, const std::vector<uint8_t>& file);
// "a JPEG picture", "a MIDI song", ...; empty for unknown.
std::string fileKindName(FileKind kind);
bool isPicture(FileKind kind);

}  // namespace assetkit
