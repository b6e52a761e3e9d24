// SPDX-License-Identifier: MIT
#include "machine/vga/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "machine/vga/cp437.h"

namespace machine {
namespace {

// Draws the 256 characters of the VGA font from a font file with FreeType, once, on the first call
// of vgaFont. rasterise maps each code to Unicode, renders the glyph and copies its pixels into a
// fixed cell, one 16-bit word per row. Failing to open or size the font throws; a single character
// that cannot be drawn stays blank.
std::runtime_error fontError(const std::string& what) {
    return std::runtime_error(std::string("cannot use the VGA font ") + vgaFontPath + ": " + what +
                              " (install the Debian package fonts-pc)");
}

std::unique_ptr<VgaFont> rasterise() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw fontError("FreeType does not start");
    // Releases FreeType on every way out, the throws below included; the face goes before the
    // library it belongs to.
    struct Closer {
        FT_Library library;
        FT_Face face = nullptr;
        ~Closer() {
            if (face) FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    } closer{library};
    if (FT_New_Face(library, vgaFontPath, 0, &closer.face) != 0) throw fontError("the file is missing or unreadable");
    FT_Face face = closer.face;
    if (FT_Set_Pixel_Sizes(face, 0, glyphHeight) != 0) throw fontError("it has no 16-pixel size");
    // FreeType gives the metric in 1/64 pixel, so the shift leaves whole pixels.
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

    auto font = std::make_unique<VgaFont>();
    for (int code = 0; code < 256; ++code) {
        for (uint16_t& row : font->rows[code]) row = 0;
        char32_t unicode = cp437ToUnicode(static_cast<uint8_t>(code));
        if (unicode == 0) continue;
        FT_UInt glyph = FT_Get_Char_Index(face, unicode);
        if (glyph == 0) continue;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // bitmap_top counts upward from the baseline, rows count downward from the cell's top:
        // with ascender 12 and bitmap_top 9 the glyph starts at row 3.
        int top = ascender - face->glyph->bitmap_top;
        int left = face->glyph->bitmap_left;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            int row = top + static_cast<int>(y);
            if (row < 0 || row >= glyphHeight) continue;
            const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                int column = left + static_cast<int>(x);
                if (column < 0 || column >= glyphWidth) continue;
                // Mono rows hold eight pixels a byte, leftmost in the high bit: x = 10 is byte 1,
                // bit 5.
                bool on =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[x >> 3] >> (7 - (x & 7))) & 1 : line[x] >= 128;
                // Column 0 lands in bit glyphWidth - 1, the last column in bit 0.
                if (on) font->rows[code][row] |= static_cast<uint16_t>(1u << (glyphWidth - 1 - column));
            }
        }
    }
    return font;
}

}  // namespace

const VgaFont& vgaFont() {
    static std::mutex lock;
    static std::unique_ptr<VgaFont> font;
    // Held through the drawing, so threads arriving together draw the font once; it is never
    // replaced afterwards, so the returned reference stays valid.
    std::lock_guard<std::mutex> guard(lock);
    if (!font) font = rasterise();  // a failure throws and is tried again next time
    return *font;
}

}  // namespace machine
