// SPDX-License-Identifier: MIT
#include "host/assetkit/end_screen_import.h"

#include "host/assetkit/file_bytes.h"

namespace assetkit {
namespace {

constexpr uint8_t sauceBinaryTextType = 5;
constexpr size_t sauceDataTypeFromEnd = 128 - 94;

bool sauceSaysBinaryText(const std::vector<uint8_t>& file) {
    return file.size() >= 128 && std::string(file.end() - 128, file.end() - 121) == "SAUCE00" &&
           file[file.size() - sauceDataTypeFromEnd] == sauceBinaryTextType;
}

}  // namespace

ImportReport importEndScreenBytes(const std::string& name, const std::vector<uint8_t>& file, ansi::Screen& screen) {
    ImportReport report;
    screen = ansi::Screen{};
    const bool bin = lowerExtension(name) == "bin" || sauceSaysBinaryText(file);
    ansi::Content content = bin ? ansi::binContent(file) : ansi::ansiContent(file);
    bool iceColours = content.sauce.iceColours;
    if (bin) {
        report.error = ansi::interpretBin(content.bytes, screen);
    } else {
        if (content.sauce.width > ansi::columns) {
            report.error = "the art is " + std::to_string(content.sauce.width) +
                           " columns wide (its SAUCE record says so); the end screen is 80 columns";
        } else {
            ansi::AnsiResult art = ansi::interpretAnsi(content.bytes, screen);
            report.error = art.error;
            iceColours = iceColours || art.iceColours;
        }
    }
    if (report.ok()) report.error = ansi::checkHiddenRows(screen);
    if (!report.ok()) {
        report.error = name + ": " + report.error;
        return report;
    }
    int bit7 = ansi::cellsWithAttributeBit7(screen);
    if (bit7 > 0 && iceColours) {
        report.notes.push_back(std::to_string(bit7) +
                               " cells are drawn in iCE colours (a bright background); the loader's text mode "
                               "shows attribute bit 7 as blinking, so they blink over the dark background colour");
    } else if (bit7 > 0) {
        report.notes.push_back(std::to_string(bit7) + " cells blink (attribute bit 7)");
    }
    return report;
}

ImportReport importEndScreen(const std::string& path, ansi::Screen& screen) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importEndScreenBytes(path, file, screen);
}

}  // namespace assetkit
