// The files a run writes: screenshots, the frame dump, WAV, video, trace.
// open() checks every path and opens what is written as the run goes, before
// the run starts, so that a bad path is reported with nothing written; files
// appear under their names only when complete.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/picture_cache.h"
#include "frontend/video_recorder.h"
#include "frontend/wav_writer.h"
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
    std::FILE* traceFile() const { return trace_; }
    bool wantsAudio() const { return wav_.isOpen() || video_.isOpen(); }

    // At the start of each vertical retrace: writes what falls due, every
    // frame to the frame dump and the video. `shown` is this retrace's frame
    // when the caller has rendered it, else nullptr: then the frame is
    // rendered here when a file needs it, and a picture that has not changed
    // since the last one rendered is not rendered again.
    void retrace(machine::Machine& machine, const machine::Frame* shown);
    void audio(const std::vector<int16_t>& samples);
    // After the run: pending screenshots show the final screen; everything is
    // completed and renamed into place. Returns false with the first error.
    bool finish(machine::Machine& machine, std::string& error);
    // Removes everything unfinished.
    void abandon();

private:
    bool writeFrame(const std::string& path, const machine::Frame& frame);

    std::vector<ScreenshotRequest> pending_;
    std::string framesDirectory_;
    uint64_t frameNumber_ = 0;
    WavWriter wav_;
    VideoRecorder video_;
    std::FILE* trace_ = nullptr;
    std::string error_;  // the first failure while the run went on
    machine::Frame scratch_;
    PictureCache picture_;  // the frame of the last retrace, when the caller gave none
};

}  // namespace frontend
