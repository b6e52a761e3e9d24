/*
 * Draws an 80x25 text screen as a 720x400 RGB PNG. The font is first rasterised into one bit mask
 * per glyph row, then each cell's character picks the masks and its attribute the two colours, and
 * libpng writes the finished pixels. Errors come back as text, with an empty string for success,
 * and a font error returns before anything goes to the stream. The caller opens and closes that
 * stream.
 */
#include "preview.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdio>
#include <vector>

#include "machine/vga/cp437.h"

namespace ansi {
namespace {

constexpr const char* fontPath = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";
constexpr int cellWidth = 9;
constexpr int cellHeight = 16;

// The text-mode colours of the VGA's default DAC setting, 8-bit per channel.
constexpr uint8_t textColours[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

// Glyph rows, bit 8 the leftmost of 9 columns.
struct Font {
    // Starts at zero, so a character the font lacks is drawn as blank background.
    uint16_t rows[256][cellHeight] = {};
};

std::string rasterise(Font& font) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return "FreeType does not start";
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, cellHeight) != 0) {
        FT_Done_FreeType(library);
        return std::string("cannot use the VGA font ") + fontPath + " (install the Debian package fonts-pc)";
    }
    // FreeType gives the ascender in 1/64 pixel; the shift makes whole pixels, so 768 becomes 12.
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    for (int code = 1; code < 256; ++code) {
        FT_UInt glyph = FT_Get_Char_Index(face, machine::cp437ToUnicode(static_cast<uint8_t>(code)));
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // bitmap_top counts up from the baseline, while rows count down from the cell's top:
        // ascender 12 and bitmap_top 10 start the glyph at row 2.
        int top = ascender - face->glyph->bitmap_top, left = face->glyph->bitmap_left;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            int row = top + static_cast<int>(y);
            if (row < 0 || row >= cellHeight) continue;
            // Step by pitch, not width, since bitmap rows can carry padding bytes.
            const unsigned char* line = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                int column = left + static_cast<int>(x);
                // Mono bitmaps pack eight pixels a byte, leftmost in the top bit: x = 10 is bit 5
                // of byte 1.
                bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[x >> 3] >> (7 - (x & 7))) & 1 : line[x] >= 128;
                if (on && column >= 0 && column < cellWidth)
                    font.rows[code][row] |= static_cast<uint16_t>(1u << (cellWidth - 1 - column));
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return "";
}

}  // namespace

std::string writePreview(const Screen& screen, std::FILE* file, const char* path) {
    // Static keeps the 8 KB table off the stack. A later call sets the same bits again, which
    // changes nothing.
    static Font font;
    std::string error = rasterise(font);
    if (!error.empty()) return error;
    const int width = columns * cellWidth, height = rows * cellHeight;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 3);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            uint8_t code = screen.character(r, c), attribute = screen.attribute(r, c);
            // Attribute 0x1F picks colour 15 for the glyph and colour 1 behind it.
            const uint8_t* fg = textColours[attribute & 0x0F];
            const uint8_t* bg = textColours[(attribute >> 4) & 0x07];  // bit 7 blinks
            for (int y = 0; y < cellHeight; ++y) {
                for (int x = 0; x < cellWidth; ++x) {
                    bool on = (font.rows[code][y] >> (cellWidth - 1 - x)) & 1;
                    uint8_t* p = &image[((static_cast<size_t>(r) * cellHeight + y) * width + c * cellWidth + x) * 3];
                    for (int k = 0; k < 3; ++k) p[k] = on ? fg[k] : bg[k];
                }
            }
        }
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so later failures also end in this
    // branch. The image is allocated before it, so the jump skips no destructor. When png is null,
    // info is null too and png_jmpbuf is not reached.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string("cannot write ") + path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &image[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return "";
}

}  // namespace ansi
