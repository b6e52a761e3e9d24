// Converts ANSI art (or a raw BIN dump) into the loader's 80x25 end screen:
//   ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [--preview PREVIEW.png]
// An input whose name ends in .bin is taken as raw (character, attribute)
// cells; anything else as ANSI art. A SAUCE record at the end is ignored.
// Cells the art does not draw are spaces with attribute 0x0F. Rows 24 and 25
// (23 and 24 counted from 0) must be blank. The output is written to a
// temporary file and renamed only after success (with the preview, after both
// succeeded), so a failed run never replaces a good file. --preview also draws
// the screen as the VGA shows it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_output/output_group.h"
#include "preview.h"
#include "text_screen.h"

namespace {

bool endsWithBin(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".bin";
}

bool readAll(const char* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ansi_to_bin: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool withPreview = argc == 5 && std::strcmp(argv[3], "--preview") == 0;
    if (argc != 3 && !withPreview) {
        std::fprintf(stderr, "usage: ansi_to_bin INPUT.ans|INPUT.bin OUTPUT.bin [--preview PREVIEW.png]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!readAll(argv[1], bytes)) return fail(std::string("cannot read ") + argv[1] + ": " + std::strerror(errno));
    ansi::Screen screen;
    std::vector<uint8_t> content = ansi::withoutSauce(bytes);
    std::string error = endsWithBin(argv[1]) ? ansi::interpretBin(content, screen) : ansi::interpretAnsi(content, screen);
    if (error.empty()) error = ansi::checkHiddenRows(screen);
    if (!error.empty()) return fail(std::string(argv[1]) + ": " + error);

    file_output::OutputGroup outputs;
    file_output::OutputFile* out = outputs.create("OUTPUT.bin", argv[2], error);
    if (out == nullptr) return fail(error);
    file_output::OutputFile* preview = withPreview ? outputs.create("--preview", argv[4], error) : nullptr;
    if (withPreview && preview == nullptr) return fail(error);
    if (!out->write(screen.cells.data(), screen.cells.size())) return fail(out->error());
    if (preview != nullptr) {
        error = ansi::writePreview(screen, preview->stream(), argv[4]);
        if (!error.empty()) return fail(preview->failed() ? preview->error() : error);
    }
    if (!outputs.commit(error)) return fail(error);
    return 0;
}
