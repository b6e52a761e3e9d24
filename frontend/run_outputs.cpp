#include "frontend/run_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "frontend/png_writer.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A file can be created at `path`: its directory exists and takes new files,
// and the name is not a directory.
bool checkWritable(const std::string& what, const std::string& path, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot write " + what + " " + path + ": it is a directory";
        return false;
    }
    std::string dir = directoryOf(path);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot write " + what + " " + path + ": no directory " + dir;
        return false;
    }
    if (access(dir.c_str(), W_OK) != 0 || (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0)) {
        error = "cannot write " + what + " " + path + ": permission denied";
        return false;
    }
    return true;
}

}  // namespace

RunOutputs::~RunOutputs() { abandon(); }

bool RunOutputs::open(const Options& options, std::string& error) {
    for (const ScreenshotRequest& s : options.screenshots) {
        if (!checkWritable("screenshot", s.path, error)) return false;
    }
    if (!options.wavPath.empty() && !checkWritable("WAV", options.wavPath, error)) return false;
    if (!options.tracePath.empty() && !checkWritable("trace", options.tracePath, error)) return false;
    if (!options.recordPath.empty()) {
        if (!VideoRecorder::ffmpegAvailable()) {
            error = "--record needs ffmpeg, and there is no ffmpeg on PATH (install it, e.g. apt-get install ffmpeg)";
            return false;
        }
        if (!checkWritable("video", options.recordPath, error)) return false;
    }
    if (!options.framesDirectory.empty()) {
        const std::string& dir = options.framesDirectory;
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK) != 0) {
                error = "cannot write frames to " + dir + ": " +
                        (S_ISDIR(st.st_mode) ? "permission denied" : "it is not a directory");
                return false;
            }
        } else if (!checkWritable("frames directory", dir, error)) {
            return false;
        }
    }
    // Every path is good: now open the streams.
    if (!options.framesDirectory.empty() && mkdir(options.framesDirectory.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot create " + options.framesDirectory + ": " + std::strerror(errno);
        return false;
    }
    framesDirectory_ = options.framesDirectory;
    pending_ = options.screenshots;
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
    if (!options.wavPath.empty() && !wav_.open(options.wavPath, machine::SoundBlaster::sampleRateHz, error)) {
        abandon();
        return false;
    }
    if (!options.recordPath.empty() && !video_.open(options.recordPath, machine::SoundBlaster::sampleRateHz, error)) {
        abandon();
        return false;
    }
    if (!options.tracePath.empty()) {
        trace_ = std::fopen(options.tracePath.c_str(), "w");
        if (!trace_) {
            error = "cannot write trace " + options.tracePath + ": " + std::strerror(errno);
            abandon();
            return false;
        }
    }
    return true;
}

bool RunOutputs::writeFrame(const std::string& path, const machine::Frame& frame) {
    std::string error;
    if (writePng(path, frame.width, frame.height, frame.pixels.data(), error)) return true;
    if (error_.empty()) error_ = error;
    return false;
}

void RunOutputs::retrace(machine::Machine& machine, machine::Frame& frame, bool frameReady) {
    machine::Nanoseconds now = machine.now();
    bool screenshotDue = !pending_.empty() && pending_.front().time <= now;
    if (!screenshotDue && framesDirectory_.empty() && !video_.isOpen()) return;
    if (!frameReady) machine.vga().render(frame);
    while (!pending_.empty() && pending_.front().time <= now) {
        writeFrame(pending_.front().path, frame);
        pending_.erase(pending_.begin());
    }
    if (!framesDirectory_.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(++frameNumber_));
        writeFrame(framesDirectory_ + name, frame);
    }
    video_.frame(now, frame.width, frame.height, frame.pixels.data());
}

void RunOutputs::audio(const std::vector<int16_t>& samples) {
    wav_.append(samples);
    video_.audio(samples);
}

bool RunOutputs::finish(machine::Machine& machine, std::string& error) {
    if (!pending_.empty() || video_.isOpen()) {
        machine.vga().render(scratch_);
        for (const ScreenshotRequest& s : pending_) writeFrame(s.path, scratch_);
        pending_.clear();
        video_.frame(machine.now(), scratch_.width, scratch_.height, scratch_.pixels.data());
    }
    std::string e;
    if (!wav_.finish(e) && error_.empty()) error_ = e;
    if (!video_.finish(machine.now(), e) && error_.empty()) error_ = e;
    if (trace_) {
        machine.trace().flush();
        machine.trace().attach(nullptr);
        if (std::fclose(trace_) != 0 && error_.empty()) error_ = "cannot write the trace: " + std::string(std::strerror(errno));
        trace_ = nullptr;
    }
    error = error_;
    return error_.empty();
}

void RunOutputs::abandon() {
    wav_.abandon();
    video_.abandon();
    if (trace_) std::fclose(trace_);
    trace_ = nullptr;
    pending_.clear();
}

}  // namespace frontend
