// SPDX-License-Identifier: MIT
#include "host/assetkit/song_import.h"

#include "host/assetkit/file_bytes.h"
#include "host/assetkit/midi_to_cmf.h"
#include "program/assets/assets.h"

namespace assetkit {

// Yields CMF bytes from a song file, telling the format by its first four bytes. A CMF song is
// checked and copied unchanged, so a request to shorten it is refused; a MIDI song is converted,
// and the result must pass the same check. importSong reads the file and hands its bytes on, with
// the path as the name in messages.
ImportReport importSongBytes(const std::string& name, const std::vector<uint8_t>& file, const SongOptions& options,
                             std::vector<uint8_t>& cmf) {
    ImportReport report;
    CmfFacts facts;
    if (file.size() >= 4 && std::string(file.begin(), file.begin() + 4) == "CTMF") {
        if (options.keepSeconds > 0) {
            report.error = "--song-seconds cuts a MIDI song as it is converted, and " + name +
                           " is a CMF song, taken as it is; leave --song-seconds out";
            return report;
        }
        report = checkCmf(name, file, facts);
        if (report.ok()) cmf = file;
        return report;
    }
    if (file.size() >= 4 && std::string(file.begin(), file.begin() + 4) == "MThd") {
        SongOptions slotted = options;
        // Zero means the caller set no limit, so the program's own song slot size is used.
        if (slotted.slotBytes == 0) slotted.slotBytes = assets::songSlotBytes;
        report = convertMidiToCmf(name, file, slotted, cmf);
        if (!report.ok()) return report;
        // `cmf` is already filled here, so a caller must look at the report before using it. When
        // the check passes, its notes follow the conversion's.
        ImportReport check = checkCmf(name + " (converted)", cmf, facts);
        if (!check.ok()) return check;
        report.notes.insert(report.notes.end(), check.notes.begin(), check.notes.end());
        return report;
    }
    report.error = name + " is neither a CMF file (\"CTMF\") nor a Standard MIDI File (\"MThd\")";
    return report;
}

ImportReport importSong(const std::string& path, const SongOptions& options, std::vector<uint8_t>& cmf) {
    std::vector<uint8_t> file;
    ImportReport report;
    if (!readFileBytes(path, file, report.error)) return report;
    return importSongBytes(path, file, options, cmf);
}

}  // namespace assetkit
