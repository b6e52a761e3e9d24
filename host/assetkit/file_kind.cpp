// SPDX-License-Identifier: MIT
#include "host/assetkit/file_kind.h"

#include <cstring>

#include "host/assetkit/file_bytes.h"

namespace assetkit {
namespace {

bool startsWith(const std::vector<uint8_t>& file, const char* magic, size_t at = 0) {
    size_t n = std::strlen(magic);
    return file.size() >= at + n && std::memcmp(file.data() + at, magic, n) == 0;
}

uint32_t littleEndian32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// A Windows or OS/2 bitmap: "BM", then a DIB header of a size one of its
// versions has. ANSI art may begin with the letters BM; it does not go on so.
bool bitmapHeader(const std::vector<uint8_t>& file) {
    if (!startsWith(file, "BM") || file.size() < 18) return false;
    uint32_t dibSize = littleEndian32(file, 14);
    return dibSize == 12 || dibSize == 16 || dibSize == 40 || dibSize == 52 || dibSize == 56 || dibSize == 64 ||
           dibSize == 108 || dibSize == 124;
}

// "MZ", then a last-page byte count below 512 and a header of at least the
// 28 bytes it has: text that begins with the letters MZ does not go on so.
bool dosHeader(const std::vector<uint8_t>& file) {
    if (!startsWith(file, "MZ") || file.size() < 28) return false;
    unsigned lastPage = file[2] | file[3] << 8, headerParagraphs = file[8] | file[9] << 8;
    return lastPage < 512 && headerParagraphs >= 2;
}

// ISO base media: a "ftyp" box naming a HEIF or AVIF brand.
bool heifHeader(const std::vector<uint8_t>& file) {
    if (!startsWith(file, "ftyp", 4) || file.size() < 12) return false;
    static const char* const brands[] = {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif", "avis"};
    for (const char* brand : brands)
        if (startsWith(file, brand, 8)) return true;
    return false;
}

// XML (or no declaration at all) whose first element is <svg>: comments, a
// declaration and a DOCTYPE may come before it.
bool svgText(const std::vector<uint8_t>& file) {
    size_t i = startsWith(file, "\xEF\xBB\xBF") ? 3 : 0;
    const size_t end = file.size() < 4096 ? file.size() : 4096;
    while (i < end) {
        uint8_t c = file[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '<') return false;
        if (startsWith(file, "<svg", i)) return true;
        if (startsWith(file, "<!--", i)) {
            const uint8_t* close = static_cast<const uint8_t*>(memmem(file.data() + i, end - i, "-->", 3));
            if (close == nullptr) return false;
            i = static_cast<size_t>(close - file.data()) + 3;
            continue;
        }
        if (startsWith(file, "<?", i) || startsWith(file, "<!", i)) {
            while (i < end && file[i] != '>') ++i;
            ++i;
            continue;
        }
        return false;
    }
    return false;
}

// Truevision TGA has no signature: a colour map type of 0 or 1, an image
// type it defines, a width and height, 8 to 32 bits a pixel.
bool targaHeader(const std::vector<uint8_t>& file) {
    if (file.size() < 18) return false;
    uint8_t mapType = file[1], imageType = file[2], bits = file[16];
    bool type = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                imageType == 11;
    uint32_t width = file[12] | file[13] << 8, height = file[14] | file[15] << 8;
    return mapType <= 1 && type && width > 0 && height > 0 && (bits == 8 || bits == 15 || bits == 16 || bits == 24 ||
                                                                bits == 32);
}

}  // namespace

FileKind fileKindOf(const std::string& name, const std::vector<uint8_t>& file) {
    if (startsWith(file, "\x89PNG\r\n\x1A\n")) return FileKind::png;
    if (startsWith(file, "\xFF\xD8\xFF")) return FileKind::jpeg;
    if (startsWith(file, "GIF87a") || startsWith(file, "GIF89a")) return FileKind::gif;
    if (startsWith(file, "RIFF") && startsWith(file, "WEBP", 8)) return FileKind::webp;
    if (startsWith(file, "RIFF") && startsWith(file, "WAVE", 8)) return FileKind::wav;
    if (startsWith(file, "II*\0") || startsWith(file, "MM\0*")) return FileKind::tiff;
    if (heifHeader(file)) return FileKind::heif;
    if (bitmapHeader(file)) return FileKind::bmp;
    if (startsWith(file, "MThd")) return FileKind::midi;
    if (startsWith(file, "CTMF")) return FileKind::cmf;
    if (dosHeader(file)) return FileKind::dosProgram;
    if (startsWith(file, "\x7F" "ELF")) return FileKind::elf;
    if (startsWith(file, "PK\x03\x04")) return FileKind::zip;
    if (startsWith(file, "%PDF-")) return FileKind::pdf;
    const std::string extension = lowerExtension(name);
    if (startsWith(file, "\x1F\x8B")) return extension == "svgz" ? FileKind::svg : FileKind::gzip;
    if (svgText(file)) return FileKind::svg;
    if ((extension == "tga" || extension == "tpic" || extension == "icb" || extension == "vda") && targaHeader(file))
        return FileKind::tga;
    return FileKind::unknown;
}

std::string fileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::unknown: return "";
        case FileKind::png: return "a PNG picture";
        case FileKind::jpeg: return "a JPEG picture";
        case FileKind::gif: return "a GIF picture";
        case FileKind::webp: return "a WebP picture";
        case FileKind::bmp: return "a BMP picture";
        case FileKind::tiff: return "a TIFF picture";
        case FileKind::heif: return "a HEIF picture";
        case FileKind::svg: return "an SVG picture";
        case FileKind::tga: return "a TGA picture";
        case FileKind::midi: return "a MIDI song";
        case FileKind::cmf: return "a CMF song";
        case FileKind::wav: return "a WAV sound";
        case FileKind::dosProgram: return "a DOS or Windows program";
        case FileKind::elf: return "a Linux program";
        case FileKind::zip: return "a ZIP archive";
        case FileKind::gzip: return "a gzip archive";
        case FileKind::pdf: return "a PDF document";
    }
    return "";
}

bool isPicture(FileKind kind) {
    switch (kind) {
        case FileKind::png:
        case FileKind::jpeg:
        case FileKind::gif:
        case FileKind::webp:
        case FileKind::bmp:
        case FileKind::svg:
        case FileKind::tga: return true;
        default: return false;
    }
}

}  // namespace assetkit
