// SPDX-License-Identifier: MIT
// Draws the loader's picture, a harbour at night under the board's logo, and
// writes it as a 640x480 indexed PNG:
//   make_picture OUTPUT.png
// png_to_picture turns that PNG into picture.bin and palette.bin.
#include <cstdio>
#include <string>

#include "host/file_output/output_group.h"
#include "host/png_file/png_file.h"
#include "host/tools/make_picture/canvas.h"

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

    file_output::OutputGroup outputs;
    std::string error;
    file_output::OutputFile* out = outputs.create("OUTPUT.png", argv[1], error);
    if (out == nullptr ||
        !png_file::writeIndexedDac(out->stream(), picture::width, picture::height, image.pixels.data(), image.palette,
                                  256) ||
        !outputs.commit(error)) {
        if (error.empty()) error = out->failed() ? out->error() : std::string("cannot encode ") + argv[1];
        std::fprintf(stderr, "make_picture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
