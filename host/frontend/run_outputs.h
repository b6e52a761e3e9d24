// SPDX-License-Identifier: MIT
// The files a run writes: screenshots, the frame dump, WAV, video, trace, the
// end screen as ANSI art. open() checks every name and path and creates every
// file (as a temporary file beside its target) before the run starts, so that
// a bad one is reported with nothing written; no two outputs may be one file.
// finish() renames them all into place only when every one was written
// without error, the frame dump's folder of files with them.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"
#include "host/frontend/frame_dump.h"
#include "host/frontend/options.h"
#include "host/frontend/picture_cache.h"
#include "host/frontend/video_recorder.h"
#include "host/frontend/wav_writer.h"
#include "machine/vga/frame.h"
#include "machine/vga/vga.h"

namespace machine {
class Machine;
}

namespace frontend {

class RunOutputs {
public:
    RunOutputs() = default;
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    bool open(const Options& options, std::string& error);
    // The trace stream to attach to the machine, or nullptr.
    std::FILE* traceFile() const { return trace_ ? trace_->stream() : nullptr; }
    bool wantsAudio() const { return wav_.isOpen() || video_.isOpen(); }
    // Whether an output follows the run in time (sound, video, frames), so
    // that holding the end screen adds to it.
    bool followsTime() const { return wantsAudio() || frames_.isOpen(); }

    // At the start of each vertical retrace: writes what falls due, every
    // frame to the frame dump and the video. `shown` is this retrace's frame
    // when the caller has rendered it, else nullptr: then the frame is
    // rendered here when a file needs it, and a picture that has not changed
    // since the last one rendered is not rendered again.
    void retrace(machine::Machine& machine, const machine::Frame* shown);
    void audio(const std::vector<int16_t>& samples);
    // The first write error of any output while the run goes on (a full
    // disk, a FIFO whose reader went away), or empty: the run stops on it.
    std::string failure() const;
    // After the run: pending screenshots show the final screen; everything is
    // completed and renamed into place. `endScreenShown`: the program left its
    // end screen (else the ANSI file is not written). Returns false with the
    // first error; `notes` gets what the user should know about files that
    // were written.
    bool finish(machine::Machine& machine, bool endScreenShown, std::string& error, std::vector<std::string>& notes);
    // For a run that did not reach its end screen, notes unheard.
    bool finish(machine::Machine& machine, std::string& error) {
        std::vector<std::string> notes;
        return finish(machine, false, error, notes);
    }
    // Removes everything unfinished.
    void abandon();

private:
    struct Screenshot {
        ScreenshotRequest request;
        file_output::OutputFile* file;
    };
    void writeScreenshot(Screenshot& shot, const std::vector<uint8_t>& png);
    bool openFiles(const Options& options, std::string& error);

    file_output::OutputGroup group_;
    std::vector<Screenshot> pending_;  // in time order
    FrameDump frames_;
    WavWriter wav_;
    VideoRecorder video_;
    file_output::OutputFile* trace_ = nullptr;
    file_output::OutputFile* ansi_ = nullptr;
    std::string error_;  // the first failure while the run went on
    machine::Frame scratch_;
    PictureCache picture_;                              // the frame of the last retrace, when the caller gave none
    std::optional<machine::PictureStamp> retracedStamp_;  // the picture of the last retrace the files took
};

}  // namespace frontend
