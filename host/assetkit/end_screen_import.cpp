// SPDX-License-Identifier: MIT
#include "host/assetkit/end_screen_import.h"

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/file_kind.h"

namespace assetkit {
namespace {

// Turns a file's bytes into a text screen, or into an error that explains the refusal. Recognised
// pictures, songs and programs are turned away first; the rest goes to the BIN or the ANSI
// interpreter, chosen by the name's extension and the SAUCE record. The interpreter reports which
// rows the art draws on, and that extent decides between refusing a blank view and noting the rows
// cut. Rows count from 1 in arguments and messages, but from 0 in the extent and in the
// interpreters' calls.
constexpr uint8_t sauceBinaryTextType = 5;
// The record is the file's last 128 bytes and the data type is its byte 94: in a 1000-byte file
// the record starts at 872 and the type is at 966.
constexpr size_t sauceDataTypeFromEnd = 128 - 94;

bool sauceSaysBinaryText(const std::vector<uint8_t>& file) {
    // The size test comes first, because in a shorter file the iterators would point before its
    // start.
    return file.size() >= 128 && std::string(file.end() - 128, file.end() - 121) == "SAUCE00" &&
           file[file.size() - sauceDataTypeFromEnd] == sauceBinaryTextType;
}

std::string rowRange(int first, int last) {  // counted from 1
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + "-" + std::to_string(last);
}

// What of the art lies outside the rows shown, as a note; empty when nothing does.
std::string cutNote(const ansi::ArtExtent& drawn, int firstRow) {
    const int shownFirst = firstRow, shownLast = firstRow + ansi::shownRows - 1;  // from 1
    const int artFirst = drawn.firstDrawn + 1, artLast = drawn.lastDrawn + 1;
    if (drawn.lastDrawn < 0) return "";
    std::string cut;
    bool several = false;
    // With rows 10-32 shown, art on rows 1-50 loses rows 1-9 here and rows 33-50 below.
    if (artFirst < shownFirst) {
        cut = rowRange(artFirst, std::min(artLast, shownFirst - 1));
        several = artFirst < std::min(artLast, shownFirst - 1);
    }
    if (artLast > shownLast) {
        // Chooses the verb and must look at cut before this part joins it: row 24 alone "is" cut,
        // rows 1 and 25 together "are".
        several = several || !cut.empty() || std::max(artFirst, shownLast + 1) < artLast;
        if (!cut.empty()) cut += " and ";
        cut += rowRange(std::max(artFirst, shownLast + 1), artLast);
    }
    if (cut.empty()) return "";
    return "the art reaches row " + std::to_string(artLast) + ", and the end screen shows 23 rows, " +
           std::to_string(shownFirst) + "-" + std::to_string(shownLast) + " (the slide brings no more into view): " +
           cut + (several ? " are" : " is") + " cut; --end-screen-rows FROM shows the 23 rows from FROM instead";
}

}  // namespace

ImportReport importEndScreenBytes(const std::string& name, const std::vector<uint8_t>& file, int firstRow,
                                  ansi::Screen& screen) {
    ImportReport report;
    screen = ansi::Screen{};
    // Keeps first - 1, the row handed to the interpreters, from going negative.
    const int first = firstRow < 1 ? 1 : firstRow;
    const FileKind kind = fileKindOf(name, file);
    if (kind != FileKind::unknown) {
        report.error = name + " is " + fileKindName(kind) +
                       ", not an end screen; give ANSI art (a .ans file) or a .bin of 80-column text cells";
        return report;
    }
    const bool bin = lowerExtension(name) == "bin" || sauceSaysBinaryText(file);
    ansi::Content content = bin ? ansi::binContent(file) : ansi::ansiContent(file);
    bool iceColours = content.sauce.iceColours;
    ansi::ArtExtent drawn;
    if (content.sauce.width > ansi::columns) {
        report.error = "the art is " + std::to_string(content.sauce.width) +
                       " columns wide (its SAUCE record says so); the end screen is 80 columns";
    } else if (bin) {
        report.error = ansi::interpretBin(content.bytes, first - 1, screen, drawn);
    } else {
        ansi::AnsiResult art = ansi::interpretAnsi(content.bytes, first - 1, screen);
        report.error = art.error;
        iceColours = iceColours || art.iceColours;
        drawn = art.drawn;
    }
    if (!report.ok()) {
        // Drops whatever an interpreter drew before it failed, so an error comes with a default
        // screen.
        screen = ansi::Screen{};
        report.error = name + ": " + report.error;
        return report;
    }
    // Art on rows 30-40 viewed from row 1 has firstDrawn 29, past the last shown index 22, so it
    // is refused and row 30 is suggested. Art that draws nothing at all passes.
    if (drawn.lastDrawn >= 0 && (drawn.lastDrawn < first - 1 || drawn.firstDrawn >= first - 1 + ansi::shownRows)) {
        report.error = name + ": the end screen would show the art's rows " + std::to_string(first) + "-" +
                       std::to_string(first + ansi::shownRows - 1) + ", which are blank; the art holds something only in " +
                       rowRange(drawn.firstDrawn + 1, drawn.lastDrawn + 1) + "; --end-screen-rows " +
                       std::to_string(drawn.firstDrawn + 1) + " shows it";
        screen = ansi::Screen{};
        return report;
    }
    std::string cut = cutNote(drawn, first);
    if (!cut.empty()) report.notes.push_back(cut);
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

// The path doubles as the name, so its extension counts. When the read fails, screen keeps what it
// held.
ImportReport importEndScreen(const std::string& path, int firstRow, ansi::Screen& screen) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importEndScreenBytes(path, file, firstRow, screen);
}

}  // namespace assetkit
