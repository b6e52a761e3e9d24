// The files a run writes: screenshots, the frame dump, WAV, video, trace.
// open() checks every path and opens what is written as the run goes, before
// the run starts, so that a bad path is reported with nothing written; files
// appear under their names only when complete.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/video_recorder.h"
#include "frontend/wav_writer.h"
#include "machine/vga/frame.h"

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

    // At the start of each vertical retrace: renders the frame when a file
    // needs it (`frame` may already hold this retrace's frame when
    // `frameReady`) and writes what falls due.
    void retrace(machine::Machine& machine, machine::Frame& frame, bool frameReady);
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
};

}  // namespace frontend
