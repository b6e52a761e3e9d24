// SPDX-License-Identifier: MIT
// The board's logo: chrome block letters with a bevel, a drop shadow and a
// neon tube around them; the flowing bars; the framed panel with the number.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/tools/make_picture/canvas.h"
#include "host/tools/make_picture/font5x7.h"

namespace picture {
namespace {

constexpr const char* boardName = "NEON HARBOR";
constexpr const char* boardSuffix = "BBS";
constexpr const char* tagline = "THE LATE-NIGHT PORT OF CALL";
constexpr const char* panelLines[] = {
    "CALL (312) 555-0187  *  4 NODES",
    "300 - 14400 BAUD  *  24 HOURS",
    "SYSOP: DRIFTWOOD",
};

// A mask of text at `scale` pixels per font dot, one blank dot between letters.
struct Mask {
    int x0, y0, w, h;
    std::vector<uint8_t> on;
    bool at(int x, int y) const {
        x -= x0;
        y -= y0;
        return x >= 0 && y >= 0 && x < w && y < h && on[y * w + x] != 0;
    }
};

// Plain lettering is the 5x7 font; the logo's letters are set bold (every dot
// doubled to the right, six dots wide) with their outer corners cut.
struct Face {
    int glyphColumns;
    bool bold;
};
constexpr Face plain{glyphWidth, false};
constexpr Face logoFace{glyphWidth + 1, true};

bool faceDot(const Face& face, char c, int column, int row) {
    if (column < 0 || column >= face.glyphColumns) return false;
    return glyphDot(c, column, row) || (face.bold && glyphDot(c, column - 1, row));
}

int textWidth(const char* text, int scale, const Face& face = plain) {
    return (static_cast<int>(std::strlen(text)) * (face.glyphColumns + 1) - 1) * scale;
}

Mask textMask(const char* text, int x0, int y0, int scale, const Face& face = plain) {
    Mask m{x0, y0, textWidth(text, scale, face), glyphHeight * scale, {}};
    m.on.assign(m.w * m.h, 0);
    const int cut = face.bold ? scale / 2 : 0;
    for (int i = 0; text[i] != 0; ++i) {
        for (int row = 0; row < glyphHeight; ++row) {
            for (int col = 0; col < face.glyphColumns; ++col) {
                if (!faceDot(face, text[i], col, row)) continue;
                for (int y = 0; y < scale; ++y) {
                    for (int x = 0; x < scale; ++x) {
                        // A corner of the dot is cut where neither neighbour on that side is set.
                        int fromLeft = x, fromRight = scale - 1 - x, fromTop = y, fromBottom = scale - 1 - y;
                        auto open = [&](int dx, int dy) {
                            return !faceDot(face, text[i], col + dx, row) && !faceDot(face, text[i], col, row + dy) &&
                                   !faceDot(face, text[i], col + dx, row + dy);
                        };
                        if ((open(-1, -1) && fromLeft + fromTop < cut) || (open(1, -1) && fromRight + fromTop < cut) ||
                            (open(-1, 1) && fromLeft + fromBottom < cut) ||
                            (open(1, 1) && fromRight + fromBottom < cut))
                            continue;
                        m.on[(row * scale + y) * m.w + (i * (face.glyphColumns + 1) + col) * scale + x] = 1;
                    }
                }
            }
        }
    }
    return m;
}

// Distance from (x, y) to the nearest pixel of the mask, up to `limit`.
float distanceTo(const Mask& m, int x, int y, int limit) {
    float best = static_cast<float>(limit + 1);
    for (int dy = -limit; dy <= limit; ++dy)
        for (int dx = -limit; dx <= limit; ++dx)
            if (m.at(x + dx, y + dy)) best = std::min(best, std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    return best;
}

Rgb chrome(float v) {
    // Sky-blue chrome above a sharp horizon line, sunset pink below it.
    if (v < 0.48f) return mix(Rgb{58, 63, 63}, Rgb{6, 30, 58}, v / 0.48f);
    if (v < 0.54f) return Rgb{3, 6, 24};
    return mix(Rgb{63, 30, 54}, Rgb{26, 2, 30}, (v - 0.54f) / 0.46f);
}

void drawChromeText(Canvas& canvas, const char* text, int y0, int dotSize, bool neon) {
    const int x0 = (width - textWidth(text, dotSize, logoFace)) / 2;
    Mask m = textMask(text, x0, y0, dotSize, logoFace);
    const int shadow = dotSize * 2 / 3;
    const int reach = neon ? 5 : 2;
    for (int y = y0 - reach - 1; y < y0 + m.h + reach + shadow + 1; ++y) {
        for (int x = x0 - reach - 1; x < x0 + m.w + reach + shadow + 1; ++x) {
            if (!canvas.inside(x, y)) continue;
            if (m.at(x, y)) {
                Rgb c = chrome(static_cast<float>(y - y0) / m.h);
                int bevel = std::max(1, dotSize / 4);
                bool lit = false, dark = false;
                for (int k = 1; k <= bevel; ++k) {
                    lit |= !m.at(x - k, y - k) || !m.at(x, y - k);
                    dark |= !m.at(x + k, y + k) || !m.at(x, y + k);
                }
                if (lit && !dark) c = mix(c, Rgb{63, 63, 63}, 0.55f);
                if (dark && !lit) c = scale(c, 0.45f);
                canvas.set(x, y, c);
                continue;
            }
            float d = distanceTo(m, x, y, reach);
            if (neon && d > 2.5f && d <= 4.6f) {
                canvas.setPhase(x, y, (x - y) / 7);  // the neon tube; its light runs along it
                continue;
            }
            if (d <= 2.5f) {
                canvas.set(x, y, {1, 0, 4});  // a dark keyline keeps the letters apart from the neon
                continue;
            }
            if (m.at(x - shadow, y - shadow) && canvas.phaseAt(x, y) < 0)
                canvas.at(x, y) = scale(canvas.at(x, y), 0.3f);
        }
    }
}

void drawPlainText(Canvas& canvas, const char* text, int y0, int dotSize, Rgb top, Rgb bottom) {
    const int x0 = (width - textWidth(text, dotSize)) / 2;
    Mask m = textMask(text, x0, y0, dotSize);
    for (int y = y0; y < y0 + m.h + 2; ++y) {
        for (int x = x0; x < x0 + m.w + 2; ++x) {
            if (m.at(x, y)) {
                canvas.set(x, y, mix(top, bottom, static_cast<float>(y - y0) / m.h));
            } else if (m.at(x - 1, y - 1) || m.at(x - 2, y - 2)) {
                canvas.set(x, y, {0, 0, 3});
            }
        }
    }
}

}  // namespace

void drawLogo(Canvas& canvas) {
    constexpr int nameY = 28, nameScale = 8;
    drawChromeText(canvas, boardName, nameY, nameScale, true);
    constexpr int suffixY = nameY + glyphHeight * nameScale + 16, suffixScale = 6;
    drawChromeText(canvas, boardSuffix, suffixY, suffixScale, true);

    // Flowing bars either side of "BBS", streaming away from the middle.
    const int suffixHalf = textWidth(boardSuffix, suffixScale, logoFace) / 2 + 16;
    const int barMid = suffixY + glyphHeight * suffixScale / 2;
    for (int line = -2; line <= 2; ++line) {
        int inset = std::abs(line) * 26;
        int y = barMid + line * 4;
        for (int t = 0; t < 210 - inset; ++t) {
            for (int dy = 0; dy < 2; ++dy) {
                canvas.setPhase(width / 2 - suffixHalf - t, y + dy, t / 5);
                canvas.setPhase(width / 2 + suffixHalf + t, y + dy, t / 5);
            }
        }
    }
    drawPlainText(canvas, tagline, suffixY + glyphHeight * suffixScale + 12, 2, {40, 63, 63}, {20, 40, 63});
}

void drawInfoPanel(Canvas& canvas) {
    constexpr int left = 96, right = 544, top = 388, bottom = 466;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            bool border = x < left + 2 || x >= right - 2 || y < top + 2 || y >= bottom - 2;
            if (border) {
                // The light runs around the frame: clockwise position along it.
                int along = y == top || y == top + 1 ? x - left
                            : x >= right - 2         ? (right - left) + (y - top)
                            : y >= bottom - 2        ? 2 * (right - left) + (bottom - top) - (x - left)
                                                     : 2 * (right - left) + 2 * (bottom - top) - (y - top);
                canvas.setPhase(x, y, -along / 6);
            } else {
                canvas.set(x, y, add(scale(canvas.at(x, y), 0.25f), Rgb{2, 1, 6}));
            }
        }
    }
    drawPlainText(canvas, panelLines[0], top + 10, 2, {63, 63, 63}, {50, 56, 63});
    drawPlainText(canvas, panelLines[1], top + 32, 2, {63, 44, 58}, {63, 24, 48});
    drawPlainText(canvas, panelLines[2], top + 54, 2, {44, 63, 63}, {22, 46, 63});
}

}  // namespace picture
