// SPDX-License-Identifier: MIT
#include "host/tools/ansi_to_bin/preview.h"

#include <exception>

#include "machine/config.h"
#include "machine/machine.h"
#include "machine/vga/frame.h"
#include "machine/vga/vga.h"
#include "host/png_file/png_file.h"

namespace ansi {

// The virtual PC's own VGA draws the preview, with its font and text colours:
// mode 3 through its video BIOS, the cursor hidden, the cells in text memory
// where the slide leaves them: the screen's rows 0 to 22 on screen rows 2 to
// 24, as the loader, DOSBox and the web page show it (rows 0 and 1 as the
// mode set cleared them). A fresh machine is in the first half of the blink
// cycle, so blinking characters show.
std::string writePreview(const Screen& screen, std::FILE* file, const char* path) {
    machine::Frame frame;
    try {
        machine::MachineConfig config;
        config.sound.present = false;
        machine::Machine pc(config);
        platform::Registers mode;
        mode.ax = 0x0003;
        pc.softwareInterrupt(0x10, mode, false);
        platform::Registers cursor;
        cursor.ax = 0x0100;
        cursor.cx = 0x2000;  // start line with bit 5 set: no cursor
        pc.softwareInterrupt(0x10, cursor, false);
        constexpr uint32_t rowBytes = columns * 2, slideStopsAt = 0xB8000 + 2 * rowBytes;
        for (uint32_t i = 0; i < shownRows * rowBytes; ++i) pc.memory().write8(slideStopsAt + i, screen.cells[i]);
        pc.vga().render(frame);
    } catch (const std::exception& e) { return e.what(); }
    if (!png_file::writeRgb(file, frame.width, frame.height, frame.pixels.data())) {
        return std::string("cannot write ") + path;
    }
    return "";
}

}  // namespace ansi
