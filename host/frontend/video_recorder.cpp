// SPDX-License-Identifier: MIT
#include "host/frontend/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/assetkit/file_bytes.h"

// Makes one video file from a run's pictures and sound by running the ffmpeg program. open() tries
// the chain on a short sample, then starts an encoder that reads raw RGB pictures from a pipe,
// while the sound goes to a WAV scratch file. frame() first sends the held picture for the video
// frames already due and only then replaces it, so its calls must come in order of time. finish()
// ends both streams, waits for the encoder and has another ffmpeg join them. abandon() stops the
// encoder and lets go of the scratch files.
extern char** environ;

namespace frontend {
namespace {

// The table lives as long as the program, so the pointers that videoFormatFor() hands out stay
// valid. muxOptions go only to the joining step, since the encoding step writes Matroska whatever
// the row.
const std::vector<VideoFormat>& videoFormats() {
    static const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
    static const std::vector<std::string> aac = {"-c:a", "aac", "-b:a", "192k"};
    static const std::vector<VideoFormat> formats = {
        {".mp4", "mp4", "MP4 with H.264 and AAC", h264, aac, {}},
        {".m4v", "mp4", "MP4 with H.264 and AAC", h264, aac, {}},
        {".mov", "mov", "QuickTime with H.264 and AAC", h264, aac, {}},
        {".mkv", "matroska", "Matroska with H.264 and AAC", h264, aac, {}},
        {".webm",
         "webm",
         "WebM with VP9 and Opus",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-crf", "24", "-b:v", "0"},
         {"-c:a", "libopus", "-b:a", "160k"},
         {}},
        // AVI keeps H.264 as a byte stream with start codes, not as Matroska's length-prefixed units.
        {".avi",
         "avi",
         "AVI with H.264 and MP3",
         h264,
         {"-c:a", "libmp3lame", "-b:a", "192k"},
         {"-bsf:v", "h264_mp4toannexb"}},
    };
    return formats;
}

// Every sound codec above takes 48 kHz; the card's 49,716 Hz is not among
// the rates Opus and AAC know.
const std::vector<std::string> muxedAudioRate = {"-ar", "48000"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs ffmpeg with `args` in a process group of its own, so that the
// terminal's Ctrl+C reaches only the loader. Its standard input is `stdinFd`
// (or /dev/null when -1), its standard output /dev/null (ours carries the
// program's own output) unless `withStdout`, then both its standard output
// and error go to `stderrFd`; its standard error is `stderrFd`, or ours when -1.
pid_t spawnFfmpeg(const std::vector<std::string>& args, int stdinFd, int closeInChild, int stderrFd = -1,
                  bool withStdout = false) {
    // The child carries these actions out in the order they are added. The callers open their
    // pipes close-on-exec; a dup2 copy does not inherit that flag and so stays open in ffmpeg.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (withStdout && stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The loader ignores SIGPIPE; ffmpeg gets the default back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reaps the child and reports success only for a normal exit with status 0; death by a signal
// counts as failure. An interrupted wait is taken up again, or the child would be left unreaped.
bool waitOk(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs ffmpeg to the end; false with what it wrote to its standard error
// (and its standard output, `withStdout`).
bool runFfmpeg(const std::vector<std::string>& args, std::string& said, bool withStdout = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        said = std::strerror(errno);
        return false;
    }
    pid_t pid = spawnFfmpeg(args, -1, -1, fds[1], withStdout);
    // The parent must drop its write end, or the read loop would never see the end of the output.
    // Reading to that end before waiting keeps ffmpeg from blocking on a full pipe.
    close(fds[1]);
    said.clear();
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (pid <= 0) {
        said = "ffmpeg could not be started";
        return false;
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    return waitOk(pid);
}

// -y lets ffmpeg overwrite without asking: the trial in open() has already written the files that
// the recording writes again.
const std::vector<std::string> quiet = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};

// A path as ffmpeg must take it: a file, never a URL. ffmpeg reads a leading
// "word:" as a protocol (tee:, md5:, pipe:, ...), so every path it is given
// goes through its file protocol.
std::string asFile(const std::string& path) { return "file:" + path; }

// The protocols this ffmpeg knows: the indented names `ffmpeg -protocols` lists.
const std::vector<std::string>& ffmpegProtocols() {
    // Asked once per process and kept. When ffmpeg fails the kept list is empty, and protocolOf()
    // then finds no protocol in any name.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        std::string listed;
        if (!runFfmpeg({"-hide_banner", "-protocols"}, listed, true)) return found;
        size_t at = 0;
        while (at < listed.size()) {
            size_t end = listed.find('\n', at);
            if (end == std::string::npos) end = listed.size();
            std::string line = listed.substr(at, end - at);
            size_t first = line.find_first_not_of(' ');
            // Headings start in the first column and are passed over: a line of two blanks and
            // "pipe" has first = 2 and gives "pipe".
            if (first != std::string::npos && first > 0) found.push_back(line.substr(first));
            at = end + 1;
        }
        return found;
    }();
    return names;
}

}  // namespace

const VideoFormat* videoFormatFor(const std::string& path) {
    std::string extension = "." + assetkit::lowerExtension(path);
    for (const VideoFormat& f : videoFormats()) {
        if (extension == f.extension) return &f;
    }
    return nullptr;
}

std::string videoFormatNames() {
    std::string names;
    for (const VideoFormat& f : videoFormats()) names += (names.empty() ? "" : ", ") + std::string(f.extension);
    return names;
}

void scaleToRgb(int fromWidth, int fromHeight, const uint32_t* pixels, int toWidth, int toHeight,
                std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(toWidth) * toHeight * 3);
    // Source columns are worked out once and used for every row. From 720 to 640, output column 7
    // reads source column 7 and column 8 reads 9. Rows can repeat: from 400 to 480, output rows 0
    // and 1 both read source row 0.
    std::vector<int> columns(toWidth);
    for (int x = 0; x < toWidth; ++x) columns[x] = static_cast<int>(static_cast<int64_t>(x) * fromWidth / toWidth);
    uint8_t* o = out.data();
    for (int y = 0; y < toHeight; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(static_cast<int64_t>(y) * fromHeight / toHeight) * fromWidth;
        for (int x = 0; x < toWidth; ++x) {
            uint32_t p = row[columns[x]];
            *o++ = static_cast<uint8_t>(p >> 16);
            *o++ = static_cast<uint8_t>(p >> 8);
            *o++ = static_cast<uint8_t>(p);
        }
    }
}

std::string VideoRecorder::protocolOf(const std::string& path) {
    // ffmpeg's URL scheme: letters, digits, + - . up to the first colon.
    size_t colon = path.find(':');
    // A missing or leading colon, or a character no scheme may hold, settles the matter without
    // running ffmpeg: "shows/a:b.mp4" has a slash before its colon and is a plain file name.
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = path.substr(0, colon);
    if (scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") !=
        std::string::npos)
        return {};
    for (const std::string& p : ffmpegProtocols()) {
        if (p == scheme) return scheme;
    }
    return {};
}

bool VideoRecorder::ffmpegAvailable() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    size_t start = 0;
    // The <= lets an empty last entry be tried too; an empty entry in PATH means the current
    // directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/ffmpeg";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

VideoRecorder::~VideoRecorder() { abandon(); }

bool VideoRecorder::open(file_output::OutputFile& target, int sampleRateHz, std::string& error) {
    abandon();
    format_ = videoFormatFor(target.path());
    if (format_ == nullptr) {
        error = "cannot record " + target.path() + ": the name must end in one of " + videoFormatNames() +
                ", which say the container";
        return false;
    }
    target_ = &target;
    if (!videoPart_.createScratch(target, "video", error) || !audioPart_.createScratch(target, "audio", error)) {
        abandon();
        return false;
    }
    // A moment of black and silence through the same two steps, encoding and
    // muxing: a missing encoder or a container that refuses the codec shows
    // now, not after the show.
    std::string said;
    // The trial makes 0.05 seconds, three frames at 60 a second. The second command runs only if
    // the first succeeded, so said holds the words of the one that failed.
    bool tried =
        runFfmpeg(quiet +
                      std::vector<std::string>{"-f", "lavfi", "-i", "color=c=black:s=640x480:r=60:d=0.05", "-pix_fmt",
                                               "yuv420p"} +
                      format_->videoCodec + std::vector<std::string>{"-f", "matroska", asFile(videoPart_.temporaryPath())},
                  said) &&
        runFfmpeg(quiet +
                      std::vector<std::string>{"-i", asFile(videoPart_.temporaryPath()), "-f", "lavfi", "-i",
                                               "anullsrc=r=" + std::to_string(sampleRateHz) + ":cl=mono", "-t", "0.05",
                                               "-map", "0:v", "-map", "1:a", "-c:v", "copy"} +
                      format_->muxOptions + format_->audioCodec + muxedAudioRate +
                      std::vector<std::string>{"-f", format_->muxer, asFile(target.temporaryPath())},
                  said);
    if (!tried) {
        error = "cannot record " + target.path() + ": this ffmpeg cannot write " + format_->description +
                " (ffmpeg: " + (said.empty() ? "failed" : said) + ")";
        abandon();
        return false;
    }
    if (!audio_.open(audioPart_, sampleRateHz, error)) {
        abandon();
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        abandon();
        return false;
    }
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    encoder_ = spawnFfmpeg(
        quiet +
            std::vector<std::string>{"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
                                     std::to_string(framesPerSecond), "-i", "pipe:0", "-pix_fmt", "yuv420p"} +
            format_->videoCodec + std::vector<std::string>{"-f", "matroska", asFile(videoPart_.temporaryPath())},
        fds[0], fds[1]);
    // With only ffmpeg holding the read end, a write after ffmpeg has gone fails instead of
    // waiting for ever.
    close(fds[0]);
    if (encoder_ <= 0) {
        // pipe_ is not set yet, so abandon() would not close this end.
        close(fds[1]);
        encoder_ = -1;
        error = "cannot start ffmpeg for --record";
        abandon();
        return false;
    }
    pipe_ = fds[1];
    framesWritten_ = 0;
    failed_ = false;
    // Black, for video frames due before the first call of frame(); 640 x 480 x 3 makes 921,600
    // bytes a picture.
    current_.assign(static_cast<size_t>(width) * height * 3, 0);
    return true;
}

std::string VideoRecorder::error() const {
    if (audio_.failed())
        return "cannot write the sound of " + (target_ ? target_->path() : std::string()) + ": " + audioPart_.error();
    if (failed_)
        return "cannot record " + (target_ ? target_->path() : std::string()) + ": ffmpeg stopped taking frames";
    return {};
}

// Sends the held picture once for each unsent video frame whose moment is at or before time. Frame
// 0 is due at time 0; frame 1 falls just after 16,666,666 ns, so that time still gives due = 1 and
// 16,666,667 gives 2. One call may send many copies or none.
void VideoRecorder::emitUntil(machine::Nanoseconds time) {
    // Video frame n shows the moment n / framesPerSecond.
    uint64_t due = time * framesPerSecond / machine::nsPerSecond + 1;
    while (framesWritten_ < due && !failed_) {
        const uint8_t* p = current_.data();
        size_t left = current_.size();
        while (left > 0) {
            // The write waits while ffmpeg is behind, so the run slows down rather than losing
            // frames. It may take only part of a picture; the rest must follow, since ffmpeg
            // splits the stream by byte count alone.
            ssize_t n = write(pipe_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = true;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        ++framesWritten_;
    }
}

void VideoRecorder::frame(machine::Nanoseconds time, int frameWidth, int frameHeight, const uint32_t* pixels,
                          bool changed) {
    if (!isOpen()) return;
    // Frames up to this moment still show the previous picture.
    if (time > 0) emitUntil(time - 1);
    // This must come after emitUntil(), which still needs the old picture. A retrace exactly on a
    // video frame's moment shows the new one there, because only frames up to time - 1 were sent.
    if (changed) scaleToRgb(frameWidth, frameHeight, pixels, width, height, current_);
}

bool VideoRecorder::finish(machine::Nanoseconds endTime, std::string& error) {
    if (!isOpen()) return true;
    emitUntil(endTime);
    // Closing the pipe tells ffmpeg that the video is complete; waiting before that would never
    // end.
    close(pipe_);
    pipe_ = -1;
    // waitOk() comes first so that the encoder is reaped even when writing failed. encoder_ is
    // then cleared, since the pid may be given to another process and abandon() would signal it.
    bool encoded = waitOk(encoder_) && !failed_;
    encoder_ = -1;
    std::string audioError;
    // The header's sizes must be in the file before ffmpeg reads it, so the writer finishes first
    // and the file is closed after.
    bool audioOk = audio_.finish(audioError) && audioPart_.close(audioError);
    bool ok = encoded && audioOk;
    std::string said;
    if (ok) {
        ok = runFfmpeg(quiet +
                           std::vector<std::string>{"-i", asFile(videoPart_.temporaryPath()), "-i",
                                                    asFile(audioPart_.temporaryPath()),
                                                    "-map", "0:v", "-map", "1:a", "-c:v", "copy"} +
                           format_->muxOptions + format_->audioCodec + muxedAudioRate +
                           std::vector<std::string>{"-f", format_->muxer, asFile(target_->temporaryPath())},
                       said);
    }
    std::string path = target_->path();
    abandon();
    if (!ok) {
        error = "cannot write " + path + ": " +
                (!audioOk   ? audioError
                 : !encoded ? std::string("ffmpeg failed while encoding")
                            : "ffmpeg: " + said);
        return false;
    }
    return true;
}

void VideoRecorder::abandon() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (encoder_ > 0) {
        // The encoder is stopped and reaped before its scratch file is abandoned, so it no longer
        // writes there.
        kill(encoder_, SIGTERM);
        waitOk(encoder_);
        encoder_ = -1;
    }
    audio_.abandon();
    videoPart_.abandon();
    audioPart_.abandon();
    target_ = nullptr;
}

}  // namespace frontend
