// Draws the loader's picture, a harbour at night under the board's logo, and
// writes it as a 640x480 indexed PNG:
//   make_picture OUTPUT.png
// png_to_picture turns that PNG into picture.bin and palette.bin.
#include <cstdio>
#include <string>

#include "canvas.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_picture OUTPUT.png\n");
        return 2;
    }
    picture::Canvas canvas;
    picture::drawSky(canvas);
    picture::drawMoon(canvas);
    picture::drawSkyline(canvas);
    picture::drawLighthouse(canvas);
    picture::drawWater(canvas);
    picture::drawLogo(canvas);
    picture::drawInfoPanel(canvas);
    picture::Indexed image = picture::quantize(canvas);

    std::string temporary = std::string(argv[1]) + ".tmp";
    if (!picture::writeIndexedPng(temporary.c_str(), image) || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "make_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
