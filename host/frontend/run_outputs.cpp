// SPDX-License-Identifier: MIT
#include "host/frontend/run_outputs.h"

#include <algorithm>
#include <utility>

#include "host/assetkit/file_bytes.h"
#include "host/frontend/own_assets.h"
#include "host/frontend/png_writer.h"
#include "host/frontend/text_screen_printer.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/vga/vga.h"

namespace frontend {
namespace {

using file_output::Accept;

// A file is written in the format its option makes; a name that says
// another format (song.mp3, shot.jpg) would mislead whoever opens it.
// `hint` follows the message (how to get the other format, when there is a way).
bool checkExtension(const char* option, const std::string& path, std::initializer_list<const char*> allowed,
                    const char* what, std::string& error, const char* hint = "") {
    // The extension comes without its dot, hence the "." in the comparison below. A name without
    // an extension claims no format and is accepted.
    std::string extension = assetkit::lowerExtension(path);
    if (extension.empty()) return true;
    for (const char* a : allowed) {
        if ("." + extension == a) return true;
    }
    // The first allowed extension is the one suggested, so the usual one goes first in each list.
    error = std::string(option) + " writes " + what + ", and \"" + path +
            "\" names another kind of file; end its name in " + *allowed.begin() + hint;
    return false;
}

}  // namespace

// Runs after finish() too, and a second time after a failed open(), so abandon() must bear being
// repeated.
RunOutputs::~RunOutputs() { abandon(); }

// openFiles can give up at many points with some files already created; they are all dropped here,
// in one place.
bool RunOutputs::open(const Options& options, std::string& error) {
    if (!openFiles(options, error)) {
        abandon();
        return false;
    }
    return true;
}

// Goes in three stages: check the names, create the files in the group, start the writers. On
// failure it returns with whatever it has created still open, so it must be called through open().
bool RunOutputs::openFiles(const Options& options, std::string& error) {
    // Names first: nothing is created for a command line that is refused.
    for (const ScreenshotRequest& s : options.screenshots) {
        if (!checkExtension("--screenshot", s.path, {".png"}, "a PNG picture", error)) return false;
    }
    if (!options.wavPath.empty() &&
        !checkExtension("--wav", options.wavPath, {".wav", ".wave"}, "a WAV file", error,
                        " (an MP3 or OGG can be made from it with ffmpeg -i FILE.wav FILE.mp3)")) {
        return false;
    }
    if (!options.recordPath.empty()) {
        std::string protocol = VideoRecorder::protocolOf(options.recordPath);
        if (!protocol.empty()) {
            error = "--record " + options.recordPath + ": ffmpeg would take \"" + protocol + ":\" for its " +
                    protocol + " protocol; --record writes only files, named as given (for a file of this name, give ./" +
                    options.recordPath + ")";
            return false;
        }
        if (!videoFormatFor(options.recordPath)) {
            error = "--record " + options.recordPath + ": the name must end in one of " + videoFormatNames() +
                    ", which say the container to write";
            return false;
        }
        // Asked only when a recording is wanted and its name is good, so other runs do not need
        // ffmpeg.
        if (!VideoRecorder::ffmpegAvailable()) {
            error = "--record needs ffmpeg, and there is no ffmpeg on PATH (install it, e.g. apt-get install ffmpeg)";
            return false;
        }
    }

    // No output on a name the frame dump takes.
    if (!options.framesDirectory.empty()) {
        // An option that was not given has an empty path here and is skipped in the loop.
        std::vector<std::pair<const char*, std::string>> named = {{"--wav", options.wavPath},
                                                                  {"--trace", options.tracePath},
                                                                  {"--ansi", options.endScreenAnsiPath},
                                                                  {"--record", options.recordPath}};
        for (const ScreenshotRequest& s : options.screenshots) named.push_back({"--screenshot", s.path});
        for (const auto& [option, path] : named) {
            if (!path.empty() && FrameDump::mayWrite(options.framesDirectory, path)) {
                error = path + " is one of the names of the frames, given for both --frames and " + option +
                        "; give " + option + " another name";
                return false;
            }
        }
    }

    // The same request twice is one file; the same file for two moments is refused.
    std::vector<ScreenshotRequest> shots = options.screenshots;
    // retrace() looks only at the front of pending_, so the requests must lie in order of time.
    // The stable sort keeps those for the same moment in the order given.
    std::stable_sort(shots.begin(), shots.end(),
                     [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
    for (size_t i = 0; i < shots.size(); ++i) {
        const ScreenshotRequest& s = shots[i];
        // Path and time must both match: a.png at 2 s given twice is created once, while a.png at
        // 2 s and at 5 s both go on to group_.create.
        bool repeated = std::any_of(shots.begin(), shots.begin() + static_cast<long>(i),
                                    [&](const ScreenshotRequest& o) { return o.path == s.path && o.time == s.time; });
        if (repeated) continue;
        file_output::OutputFile* file = group_.create("--screenshot", s.path, error);
        if (!file) return false;
        pending_.push_back({s, file});
    }
    // The WAV and video files are held in locals until all the others have been created; their
    // writers start at the end.
    file_output::OutputFile* wav = nullptr;
    if (!options.wavPath.empty() && !(wav = group_.create("--wav", options.wavPath, error))) return false;
    // The trace alone is created with this wider acceptance; the other outputs use create()'s
    // default.
    if (!options.tracePath.empty() &&
        !(trace_ = group_.create("--trace", options.tracePath, error, Accept::regularFileOrStream))) {
        return false;
    }
    if (!options.endScreenAnsiPath.empty() && !(ansi_ = group_.create("--ansi", options.endScreenAnsiPath, error))) {
        return false;
    }
    if (!options.assets.saveSongPath.empty()) {
        // The song the program carries, as it will play: written now, renamed with the rest.
        file_output::OutputFile* song = group_.create("--save-song", options.assets.saveSongPath, error);
        if (!song) return false;
        std::vector<uint8_t> cmf = carriedSong();
        song->write(cmf.data(), cmf.size());
    }
    file_output::OutputFile* video = nullptr;
    if (!options.recordPath.empty() && !(video = group_.create("--record", options.recordPath, error))) return false;
    if (!options.framesDirectory.empty() && !frames_.open(group_, options.framesDirectory, error)) return false;
    // Every name is good: now the writers start.
    if (wav && !wav_.open(*wav, machine::SoundBlaster::sampleRateHz, error)) return false;
    // The same rate as the WAV, since audio() hands both writers the same samples.
    if (video && !video_.open(*video, machine::SoundBlaster::sampleRateHz, error)) return false;
    return true;
}

void RunOutputs::writeScreenshot(Screenshot& shot, const std::vector<uint8_t>& png) {
    // A failure shows in the file's error; failure() reports it.
    shot.file->write(png.data(), png.size());
}

// `shown` is the picture when the caller has already rendered it; with nullptr it is rendered here
// through the cache, and only if something needs it.
void RunOutputs::retrace(machine::Machine& machine, const machine::Frame* shown) {
    machine::Nanoseconds now = machine.now();
    bool screenshotDue = !pending_.empty() && pending_.front().request.time <= now;
    // Without a frame dump or a video, a retrace between screenshots ends here and costs no
    // rendering.
    if (!screenshotDue && !frames_.isOpen() && !video_.isOpen()) return;
    machine::PictureStamp stamp = machine.vga().pictureStamp();
    if (!shown) {
        picture_.refresh(machine.vga());
        shown = &picture_.frame();
    }
    const machine::Frame& frame = *shown;
    if (screenshotDue) {
        // One encoding serves every request that has come due: with shots at 1.000 s and 1.005 s
        // and a retrace at 1.010 s, both files get the same bytes.
        std::vector<uint8_t> png = encodePng(frame.width, frame.height, frame.pixels.data());
        while (!pending_.empty() && pending_.front().request.time <= now) {
            writeScreenshot(pending_.front(), png);
            pending_.erase(pending_.begin());
        }
    }
    // Frame dump and video both redo their work only for a picture that changed.
    bool changed = retracedStamp_ != stamp;
    // Compared by stamp and not by whether the cache rendered, because a picture passed in by the
    // caller never goes through the cache.
    retracedStamp_ = stamp;
    // Reached for a lone screenshot too, so both calls must be harmless on a writer that is not
    // open.
    frames_.frame(frame, changed);
    video_.frame(now, frame.width, frame.height, frame.pixels.data(), changed);
}

void RunOutputs::audio(const std::vector<int16_t>& samples) {
    wav_.append(samples);
    video_.audio(samples);
}

// An empty string means that nothing has failed; the end-screen hold polls this at each retrace to
// stop early. The frame dump's and the video's own errors come before those of the group's files.
std::string RunOutputs::failure() const {
    if (frames_.failed()) return frames_.error();
    if (video_.failed()) return video_.error();
    return group_.firstError();
}

// Must come after the last retrace: it closes the writers, then commits the whole group or none of
// it. `endScreenShown` decides whether the ANSI file is made.
bool RunOutputs::finish(machine::Machine& machine, bool endScreenShown, std::string& error,
                        std::vector<std::string>& notes) {
    // Screenshots still pending were asked for moments the run never reached, and get the final
    // picture: one for 10 s in a run that ends at 8 s shows the screen at 8 s. The video gets that
    // picture as its closing frame.
    if (!pending_.empty() || video_.isOpen()) {
        machine.vga().render(scratch_);
        if (!pending_.empty()) {
            std::vector<uint8_t> png = encodePng(scratch_.width, scratch_.height, scratch_.pixels.data());
            for (Screenshot& s : pending_) writeScreenshot(s, png);
        }
        pending_.clear();
        video_.frame(machine.now(), scratch_.width, scratch_.height, scratch_.pixels.data());
    }
    if (ansi_ && endScreenShown) {
        uint8_t cells[4000];
        machine.vga().peekTextScreen(cells);
        // The end screen's own rows: the slide stops with its row 0 on screen
        // row 2, and its rows 0 to 22 are what shows.
        constexpr int endScreenTop = 2, endScreenRows = 23;
        // A row is 80 cells of 2 bytes, 160 in all. Skipping 2 rows starts at byte 320, and 23
        // rows of 160 end at 4000, exactly the end of `cells`.
        std::string art = formatAnsiArt(cells + endScreenTop * 160, endScreenRows, textScreenBlinks(machine.vga()));
        ansi_->write(art.data(), art.size());
    } else if (ansi_) {
        // Only this file is left out, with a note and no error, so the other outputs of a run that
        // stopped early are still committed.
        notes.push_back(ansi_->path() + " not written: the run ended before the end screen");
        group_.leaveOut(ansi_);
        ansi_ = nullptr;
    }
    if (wav_.full()) notes.push_back(wav_.fullNote());
    std::string e;
    // The first error is the one reported, in the order frames, WAV, video.
    error = frames_.failed() ? frames_.error() : std::string();
    // finish() stands to the left of && so that it runs even when an error is already known;
    // swapping the two would leave a writer unfinished.
    if (!wav_.finish(e) && error.empty()) error = e;
    if (!video_.finish(machine.now(), e) && error.empty()) error = e;
    if (trace_) {
        // The trace must be flushed and detached before the group is committed or abandoned, or
        // the machine would go on holding a file that is already closed.
        machine.trace().flush();
        machine.trace().attach(nullptr);
        trace_ = nullptr;
    }
    frames_.close();
    // One failed writer costs the whole set: no output is committed beside a broken one.
    if (!error.empty()) {
        group_.abandon();
        return false;
    }
    return group_.commit(error);
}

// The writers let go first, and the group drops the files they wrote to after that. The pointers
// into the group are cleared so that none outlives its file.
void RunOutputs::abandon() {
    wav_.abandon();
    video_.abandon();
    trace_ = nullptr;
    ansi_ = nullptr;
    frames_.close();
    group_.abandon();
    pending_.clear();
}

}  // namespace frontend
