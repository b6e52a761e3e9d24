// SPDX-License-Identifier: MIT
// The harbour at night: sky, stars, moon, skyline, lighthouse and water.
#include <algorithm>
#include <cmath>

#include "host/tools/make_picture/canvas.h"

namespace picture {
namespace {

// The moon's centre is shared: the halo in drawSky, the disc in drawMoon and the band of glints in
// drawWater all follow it.
constexpr int moonX = 528;
constexpr int moonY = 196;
constexpr int moonRadius = 36;
constexpr int lighthouseX = 70;
// The lighthouse is placed from this row: cap, lamp room, gallery, beams and the top of the tower
// move with it, while the rock stays at the horizon.
constexpr int lampY = 176;

// Finds the first stop at or below the row and blends from the one before it. Row 185 lies midway
// between the stops at 140 and 230, so t is 0.5. The stops must stay in rising order.
Rgb skyAt(int y) {
    // Deep navy overhead, violet higher up, a pink afterglow over the horizon.
    struct Stop {
        float y;
        Rgb c;
    };
    static const Stop stops[] = {
        {0, {1, 1, 7}}, {140, {6, 3, 18}}, {230, {18, 6, 30}}, {285, {40, 12, 34}}, {horizonY, {58, 26, 30}},
    };
    for (size_t i = 1; i < std::size(stops); ++i) {
        if (y <= stops[i].y) {
            float t = (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y);
            return mix(stops[i - 1].c, stops[i].c, t);
        }
    }
    // Reached only for rows below the horizon, which keep the last colour.
    return stops[std::size(stops) - 1].c;
}

}  // namespace

// Spreads eight key colours evenly over the cycle. With 16 phases, phase 3 gives position 1.5,
// halfway between the second and third keys. Phase 15 blends the last key with the first, so the
// loop has no seam. The phase must not be negative, as it picks the key.
Rgb cycleColour(int phase) {
    static const Rgb keys[8] = {
        {63, 63, 63}, {24, 60, 63}, {8, 40, 63}, {14, 16, 60}, {40, 10, 63}, {63, 10, 50}, {63, 24, 40}, {63, 46, 58},
    };
    float pos = (phase % cycleCount) * 8.0f / cycleCount;
    int k = static_cast<int>(pos);
    return mix(keys[k], keys[(k + 1) % 8], pos - k);
}

void drawSky(Canvas& canvas) {
    for (int y = 0; y < horizonY; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = skyAt(y);
            float dx = static_cast<float>(x - moonX), dy = static_cast<float>(y - moonY);
            float d = std::sqrt(dx * dx + dy * dy);
            // The halo has full strength up to the moon's rim and falls to about 37% at 46 pixels
            // beyond it.
            c = add(c, scale(Rgb{16, 14, 22}, std::exp(-std::max(0.0f, d - moonRadius) / 46.0f)));
            canvas.at(x, y) = c;
        }
    }
    // The fixed seed ties the stars to the order of the draws, so an extra draw in this loop
    // changes the stars after it.
    Random rnd(0x5EED5);
    for (int i = 0; i < 420; ++i) {
        int x = rnd.range(0, width - 1), y = rnd.range(0, horizonY - 70);
        // The product of two draws favours small values, so most stars are dim and only about one
        // in forty passes the 0.85 needed for a cross.
        float b = 0.3f + 0.7f * rnd.unit() * rnd.unit();
        Rgb tint = rnd.unit() < 0.3f ? Rgb{63, 52, 44} : Rgb{50, 56, 63};
        canvas.at(x, y) = mix(canvas.at(x, y), tint, b);
        if (b > 0.85f) {  // the brightest stars twinkle with a small cross
            for (int k : {-2, -1, 1, 2}) {
                float f = k == -1 || k == 1 ? 0.55f : 0.25f;
                // A bright star can sit at the edge of the canvas, so each arm of the cross is
                // checked on its own.
                if (canvas.inside(x + k, y)) canvas.at(x + k, y) = mix(canvas.at(x + k, y), tint, f);
                if (canvas.inside(x, y + k)) canvas.at(x, y + k) = mix(canvas.at(x, y + k), tint, f);
            }
        }
    }
}

// Needs the sky in place first, because the rim is blended with what is already there.
void drawMoon(Canvas& canvas) {
    Random rnd(0xC0FFEE);
    struct Crater {
        float x, y, r;
    };
    Crater craters[14];
    for (Crater& c : craters) {
        // Centres lie within 25 pixels of the moon's centre on each axis, with radii from 3 to 11.
        // A crater may reach past the disc, but only pixels of the disc are shaded.
        c = {moonX + (rnd.unit() - 0.5f) * 50, moonY + (rnd.unit() - 0.5f) * 50, 3 + rnd.unit() * 8};
    }
    for (int y = moonY - moonRadius; y <= moonY + moonRadius; ++y) {
        for (int x = moonX - moonRadius; x <= moonX + moonRadius; ++x) {
            float dx = static_cast<float>(x - moonX), dy = static_cast<float>(y - moonY);
            float d = std::sqrt(dx * dx + dy * dy) / moonRadius;
            if (d > 1.0f) continue;
            // Lit from the upper left, darker towards the limb.
            float light = 0.75f + 0.25f * (-(dx + dy) / (1.4f * moonRadius));
            // The cube keeps the middle of the disc even: about 4% is lost at half the radius and
            // 35% at the rim.
            light *= 1.0f - 0.35f * d * d * d;
            for (const Crater& c : craters) {
                float cd = std::hypot(x - c.x, y - c.y);
                // A crater is darkest in its middle, at 0.84, and rises to 0.96 at its edge. Where
                // craters overlap the factors multiply.
                if (cd < c.r) light *= 0.84f + 0.12f * cd / c.r;
            }
            Rgb moon = scale(Rgb{63, 61, 52}, light);
            // Only the outermost pixel fades: 35.5 pixels from the centre gives 0.5, an even mix
            // of moon and sky.
            float edge = std::clamp((1.0f - d) * moonRadius, 0.0f, 1.0f);  // soft rim
            canvas.at(x, y) = mix(canvas.at(x, y), moon, edge);
        }
    }
}

// Both rows draw from one generator, so a change to the far buildings also changes the near ones.
void drawSkyline(Canvas& canvas) {
    Random rnd(0xB1D1);
    // Two rows of buildings: the far one lighter in the haze, the near one dark.
    for (int layer = 0; layer < 2; ++layer) {
        Rgb body = layer == 0 ? Rgb{14, 5, 22} : Rgb{3, 1, 9};
        Rgb rim = layer == 0 ? Rgb{22, 10, 30} : Rgb{16, 12, 28};
        // The far row starts off the canvas so that the left edge cuts through a building. The
        // near row starts at 150, clear of the lighthouse rock, which reaches to 130.
        int x = layer == 0 ? -10 : 150;
        while (x < width) {
            int w = layer == 0 ? rnd.range(16, 34) : rnd.range(22, 50);
            int h = layer == 0 ? rnd.range(34, 78) : rnd.range(16, 96);
            int top = horizonY - h;
            bool roofStep = rnd.unit() < 0.4f;
            for (int y = top; y < horizonY; ++y) {
                for (int xx = x; xx < x + w; ++xx) {
                    if (!canvas.inside(xx, y)) continue;
                    // A stepped roof loses a quarter of its width on each side for eight rows. The
                    // rim is then drawn along the top and again on the two ledges.
                    if (roofStep && y < top + 8 && (xx < x + w / 4 || xx >= x + w - w / 4)) continue;
                    bool edge = y == top || (roofStep && y == top + 8 && (xx < x + w / 4 || xx >= x + w - w / 4));
                    canvas.set(xx, y, edge ? rim : body);
                }
            }
            // Windows: a grid, some lit warm, a few cool, most dark.
            int pitchX = layer == 0 ? 5 : 7, pitchY = layer == 0 ? 6 : 9;
            int winW = layer == 0 ? 2 : 3, winH = layer == 0 ? 2 : 4;
            // Under a stepped roof the windows start below the ledges, as higher ones would hang
            // in the cut corners.
            for (int wy = top + (roofStep ? 12 : 5); wy + winH < horizonY - 2; wy += pitchY) {
                for (int wx = x + 3; wx + winW < x + w - 2; wx += pitchX) {
                    // One draw decides both whether a window is lit and its colour. In the near
                    // row 5% are cool, 15% yellow, 14% orange and the rest stay dark.
                    float p = rnd.unit();
                    if (p > (layer == 0 ? 0.22f : 0.34f)) continue;
                    Rgb lamp = p < 0.05f ? Rgb{24, 50, 60} : (p < 0.2f ? Rgb{62, 50, 22} : Rgb{58, 34, 12});
                    if (layer == 0) lamp = mix(body, lamp, 0.6f);
                    for (int yy = wy; yy < wy + winH; ++yy)
                        for (int xx = wx; xx < wx + winW; ++xx) canvas.set(xx, yy, lamp);
                }
            }
            // Heights from 61 to 80 get the neon and greater ones the aerial, so no roof carries
            // both.
            if (layer == 1 && h > 60 && h <= 80) {  // a neon strip along the roof
                for (int xx = x; xx < x + w; ++xx) canvas.setPhase(xx, top, xx / 4);
            }
            if (layer == 1 && h > 80) {  // an aerial with its warning light
                for (int y = top - 14; y < top; ++y) canvas.set(x + w / 2, y, body);
                canvas.set(x + w / 2, top - 15, {63, 8, 8});
                canvas.set(x + w / 2 - 1, top - 15, {40, 4, 6});
                canvas.set(x + w / 2 + 1, top - 15, {40, 4, 6});
            }
            // Far buildings may overlap by up to six pixels, near ones never do. The smallest
            // width exceeds the overlap, so x always advances and the loop ends.
            x += w + (layer == 0 ? rnd.range(-6, 2) : rnd.range(0, 6));
        }
    }
    // The quay along the water, with its lights running left to right.
    for (int y = horizonY - 5; y < horizonY; ++y)
        for (int x = 0; x < width; ++x) canvas.set(x, y, y == horizonY - 5 ? Rgb{12, 8, 20} : Rgb{2, 1, 5});
    for (int i = 0; i < 32; ++i) {
        int x = 6 + i * 20;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 3; ++dx) canvas.setPhase(x + dx, horizonY - 4 + dy, i * 3);
    }
}

void drawLighthouse(Canvas& canvas) {
    // A rock, a tapering red-and-white tower, a gallery and the lamp room.
    for (int y = horizonY - 16; y < horizonY - 5; ++y) {
        // The rock widens by three pixels a side per row, from 30 to 60.
        int half = 30 + (y - (horizonY - 16)) * 3;
        for (int x = lighthouseX - half; x <= lighthouseX + half; ++x) {
            float shade = 0.6f + 0.4f * std::sin(x * 0.7f + y * 1.3f) * std::sin(x * 0.31f);
            canvas.set(x, y, scale(Rgb{10, 8, 14}, 0.7f + 0.3f * shade));
        }
    }
    const int towerTop = lampY + 18, towerBottom = horizonY - 16;
    for (int y = towerTop; y < towerBottom; ++y) {
        float t = static_cast<float>(y - towerTop) / (towerBottom - towerTop);
        int half = static_cast<int>(8 + 7 * t);
        // Bands of 16 rows, starting with red under the gallery.
        bool red = ((y - towerTop) / 16) % 2 == 0;
        for (int x = lighthouseX - half; x <= lighthouseX + half; ++x) {
            float lit = 1.0f - 0.75f * static_cast<float>(x - (lighthouseX - half)) /
                                   (2 * half);  // moon from the right: shade left
            // Turns the ramp round, so it rises from 0.15 at the left edge to 0.9 at the right.
            // The clamp below lifts the dark side to 0.25.
            lit = 1.15f - lit;
            Rgb c = red ? Rgb{50, 10, 12} : Rgb{52, 50, 54};
            canvas.set(x, y, scale(c, std::clamp(lit, 0.25f, 1.0f) * 0.8f));
        }
    }
    for (int y = lampY + 14; y < towerTop; ++y)
        for (int x = lighthouseX - 13; x <= lighthouseX + 13; ++x)
            canvas.set(x, y, (y == lampY + 14) ? Rgb{20, 18, 26} : Rgb{6, 5, 10});
    for (int y = lampY - 8; y < lampY - 3; ++y) {  // the cap
        int half = (y - (lampY - 8)) * 2 + 2;
        for (int x = lighthouseX - half; x <= lighthouseX + half; ++x) canvas.set(x, y, {8, 6, 12});
    }
    // The beams: a faint glow fanning out to both sides of the lamp.
    for (int y = lampY - 40; y < lampY + 40; ++y) {
        for (int x = 0; x < width; ++x) {
            float dx = static_cast<float>(x - lighthouseX), dy = static_cast<float>(y - lampY);
            // Leaves the lamp room free and also keeps the division below away from zero.
            if (std::fabs(dx) < 9) continue;
            float spread = std::fabs(dy) / std::fabs(dx);
            if (spread > 0.12f) continue;
            // Strongest on the axis, at most 0.45, and gone at a slope of 0.12. The right beam
            // carries far over the city, while the left one dies away within a short distance.
            float k = (1.0f - spread / 0.12f) * std::exp(-std::fabs(dx) / (dx > 0 ? 260.0f : 60.0f)) * 0.45f;
            // A pixel with a phase is shown in its cycled colour, so lightening its stored colour
            // would have no effect.
            if (canvas.phaseAt(x, y) < 0) canvas.at(x, y) = mix(canvas.at(x, y), Rgb{63, 60, 44}, k);
        }
    }
    // The lamp itself glows in the flowing colours, rings spreading outward.
    for (int y = lampY - 3; y < lampY + 14; ++y) {
        for (int x = lighthouseX - 7; x <= lighthouseX + 7; ++x) {
            bool frame = (x - lighthouseX) % 5 == 0;
            if (frame) {
                canvas.set(x, y, {6, 5, 10});
                continue;
            }
            // Rings are counted from the middle of the lamp room, five rows below lampY, and the
            // factor 0.8 stretches them upright.
            int ring = static_cast<int>(std::hypot(x - lighthouseX, (y - lampY - 5) * 0.8f));
            canvas.setPhase(x, y, ring);
        }
    }
}

// Reads the finished picture above the horizon, so everything that should be reflected must be
// drawn before it.
void drawWater(Canvas& canvas) {
    // Each water row mirrors a row above the horizon, shifted by the swell; the
    // further down (nearer the viewer), the larger the waves.
    for (int y = horizonY; y < height; ++y) {
        float depth = static_cast<float>(y - horizonY) / (height - horizonY);
        // The first water row mirrors the last row above the horizon, and each row further down
        // looks one row higher.
        int mirror = 2 * horizonY - 1 - y;
        for (int x = 0; x < width; ++x) {
            // The sideways shift grows from 1.5 pixels at the horizon to about 10 at the bottom.
            // The inner sine bends the waves so they do not run as straight lines.
            float swell = std::sin(y * 0.55f + std::sin(x * 0.021f) * 2.0f) * (1.5f + 9.0f * depth);
            int sx = std::clamp(x + static_cast<int>(swell), 0, width - 1);
            int sy = std::clamp(mirror, 0, horizonY - 1);
            // Crests catch the light, troughs show the dark water.
            float crest = 0.5f + 0.5f * std::sin(x * 0.09f + y * 1.9f + std::sin(y * 0.3f) * 3.0f);
            // At the horizon the reflection keeps 30% to 65% of its source, and near the bottom a
            // little over half of that.
            float k = (0.30f + 0.35f * crest) * (1.0f - 0.45f * depth);
            Rgb base = mix(Rgb{8, 4, 18}, Rgb{0, 1, 6}, depth);
            int8_t sourcePhase = canvas.phaseAt(sx, sy);
            if (sourcePhase >= 0) {
                // Crests take over the phase, so reflected neon moves in step with its source. The
                // troughs between get a still violet, which breaks the reflection into strips.
                if (crest > 0.55f) {
                    canvas.phaseAt(x, y) = sourcePhase;
                } else {
                    canvas.at(x, y) = add(base, scale(Rgb{40, 20, 50}, k * 0.6f));
                }
                continue;
            }
            canvas.at(x, y) = add(base, scale(canvas.at(sx, sy), k));
        }
    }
    // Glints on the wave tops in the flowing colours, thickest in the moon's path.
    Random rnd(0xA7E2);
    // Comes after the reflections, which would otherwise paint over the glints.
    for (int i = 0; i < 900; ++i) {
        int y = rnd.range(horizonY + 4, height - 1);
        float depth = static_cast<float>(y - horizonY) / (height - horizonY);
        float spread = 30 + 140 * depth;
        // Three draws added together gather around zero, so the glints crowd under the moon and
        // thin out to the sides. The band widens towards the viewer.
        int x = static_cast<int>(moonX + (rnd.unit() + rnd.unit() + rnd.unit() - 1.5f) * spread);
        int len = 2 + static_cast<int>(rnd.unit() * (3 + 10 * depth));
        for (int k = 0; k < len; ++k) canvas.setPhase(x + k, y, (x + k) / 6 + y / 3);
    }
}

}  // namespace picture
