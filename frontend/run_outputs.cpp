/*
 * Checks, opens, feeds and completes the files of one run. open tests the paths first and then
 * opens the streams; retrace and audio feed them while the machine runs; finish draws the final
 * screen where it is still needed and closes everything; abandon drops what is incomplete and is
 * also what the destructor calls. A PNG that fails during the run does not stop it: the first
 * failure is kept in error_ and reported by finish.
 */
#include "frontend/run_outputs.h"

#include <fcntl.h>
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

// "out/a.png" gives "out", "a.png" gives "." and "/a.png" gives "/".
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A file can be created at `path`: its directory exists and takes new files,
// and the name is free or a regular file. The file writers write `path`.part
// and rename it into place, so an existing device or pipe would be replaced,
// not written to; the trace is written straight to its path, so there a
// device or pipe (/dev/stderr, a FIFO) is fine. Only an attempt tells whether
// the directory takes files: /proc, /sys and read-only mounts refuse what the
// permission bits allow.
enum class Written { renamedIntoPlace, inPlace };

// Sets error whenever it returns false. Existing contents stay as they are: the probe creates a
// file only where none exists and removes it at once.
bool checkWritable(const std::string& what, const std::string& path, std::string& error,
                   Written written = Written::renamedIntoPlace) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode) || written == Written::renamedIntoPlace) {
            error = "cannot write " + what + " " + path + ": " +
                    (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file");
            return false;
        }
        // A device or pipe is only asked for write permission, since opening a FIFO for writing
        // can block until a reader appears.
        if (access(path.c_str(), W_OK) != 0) {
            error = "cannot write " + what + " " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    std::string dir = directoryOf(path);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot write " + what + " " + path + ": no directory " + dir;
        return false;
    }
    std::string probe = written == Written::renamedIntoPlace ? path + ".part" : path;
    // O_EXCL makes a name already taken fail with EEXIST, so close and unlink touch only a file
    // this call created.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    // EEXIST is no failure here: a leftover .part file is accepted, and an existing trace file
    // gets the access check further down.
    if (fd < 0 && errno != EEXIST) {
        error = "cannot write " + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else if (written == Written::inPlace && access(path.c_str(), W_OK) != 0) {
        // An existing regular file, written over.
        error = "cannot write " + what + " " + path + ": " + std::strerror(errno);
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
    if (!options.tracePath.empty() && !checkWritable("trace", options.tracePath, error, Written::inPlace)) return false;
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
            if (!S_ISDIR(st.st_mode)) {
                error = "cannot write frames to " + dir + ": it is not a directory";
                return false;
            }
            // The first dump name stands for them all: an existing directory must take new files.
            // A missing one is tested below as a name that can be created in its parent.
            if (!checkWritable("frames to", dir + "/frame_000001.png", error)) return false;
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
    // retrace takes requests from the front, so they must be in time order; the stable sort keeps
    // the given order for equal times.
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
        // Opened last: mode "w" empties an existing trace, so a WAV or video that fails to open
        // leaves the old trace untouched.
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

// A request is met at the first retrace at or after its time: with retraces at 14 ms and 28 ms,
// one for 20 ms gets the 28 ms frame.
void RunOutputs::retrace(machine::Machine& machine, const machine::Frame* shown) {
    machine::Nanoseconds now = machine.now();
    bool screenshotDue = !pending_.empty() && pending_.front().time <= now;
    if (!screenshotDue && framesDirectory_.empty() && !video_.isOpen()) return;
    if (!shown) {
        picture_.refresh(machine.vga());
        shown = &picture_.frame();
    }
    const machine::Frame& frame = *shown;
    // Several requests may fall due together; each gets the same frame.
    while (!pending_.empty() && pending_.front().time <= now) {
        writeFrame(pending_.front().path, frame);
        pending_.erase(pending_.begin());
    }
    if (!framesDirectory_.empty()) {
        char name[32];
        // The number is incremented first, so the dump starts at frame_000001, the name open
        // probed.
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
        // Rendered afresh, since the machine may have run on after the last retrace.
        machine.vga().render(scratch_);
        for (const ScreenshotRequest& s : pending_) writeFrame(s.path, scratch_);
        pending_.clear();
        video_.frame(machine.now(), scratch_.width, scratch_.height, scratch_.pixels.data());
    }
    std::string e;
    // Both finish calls run even when error_ is already set; the second test only keeps the first
    // message.
    if (!wav_.finish(e) && error_.empty()) error_ = e;
    if (!video_.finish(machine.now(), e) && error_.empty()) error_ = e;
    if (trace_) {
        // The machine must let go of the stream before fclose, which can itself fail when it
        // writes the last buffered bytes.
        machine.trace().flush();
        machine.trace().attach(nullptr);
        if (std::fclose(trace_) != 0 && error_.empty()) error_ = "cannot write the trace: " + std::string(std::strerror(errno));
        trace_ = nullptr;
    }
    error = error_;
    return error_.empty();
}

// May run repeatedly, and after finish: trace_ is null once closed, which prevents a second
// fclose. PNG files already written stay.
void RunOutputs::abandon() {
    wav_.abandon();
    video_.abandon();
    if (trace_) std::fclose(trace_);
    trace_ = nullptr;
    pending_.clear();
}

}  // namespace frontend
