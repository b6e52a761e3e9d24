/*
 * Records video by piping raw RGB frames to an ffmpeg process while the sound goes to a temporary
 * WAV, then has a second ffmpeg join the two. frame keeps only the newest picture, and emitUntil
 * repeats it for each video frame due, which turns irregular retraces into a constant rate. finish
 * must close the pipe before it waits for the encoder, and renames the joined file into place only
 * on success. abandon stops the encoder and removes the parts.
 */
#include "frontend/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace frontend {
namespace {

// Runs ffmpeg with `args`; its standard input is `stdinFd` (or /dev/null when
// -1) and its standard output goes to /dev/null, since ours carries the
// program's own output.
pid_t spawnFfmpeg(const std::vector<std::string>& args, int stdinFd, int closeInChild) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A child that kept the pipe's write end open would never see end of file on its own input.
    if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reaps the child, repeating a wait that a signal interrupted. A child killed by a signal counts
// as failed, as one with a nonzero exit status does.
bool waitOk(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Nearest-neighbour scaling by integer division: from 320 to 640 columns, x = 5 reads source
// column 5 * 320 / 640 = 2. The source columns are worked out once and reused for every row.
void scaleToRgb(int fromWidth, int fromHeight, const uint32_t* pixels, int toWidth, int toHeight,
                std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(toWidth) * toHeight * 3);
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

bool VideoRecorder::ffmpegAvailable() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    size_t start = 0;
    // The test is <= so that a trailing colon yields one last empty entry, which stands for the
    // current directory.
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

bool VideoRecorder::open(const std::string& path, int sampleRateHz, std::string& error) {
    // An earlier recording is ended before its part names are overwritten, or its files could no
    // longer be removed.
    abandon();
    path_ = path;
    videoPart_ = path + ".video.mkv";
    audioPart_ = path + ".audio.wav";
    // The muxed file keeps the target's extension so ffmpeg picks its container.
    size_t dot = path.find_last_of("./");
    // "clip.mkv" keeps ".mkv"; in "a.b/clip" the last match is the slash, so it gets ".mp4".
    std::string extension = dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : ".mp4";
    muxPart_ = path + ".part" + extension;
    if (!audio_.open(audioPart_, sampleRateHz, error)) return false;

    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        audio_.abandon();
        return false;
    }
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    encoder_ = spawnFfmpeg({"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "rgb24",
                            "-video_size", size, "-framerate", std::to_string(framesPerSecond), "-i", "pipe:0",
                            "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", videoPart_},
                           fds[0], fds[1]);
    // With our copy of the read end closed, a write after ffmpeg dies fails instead of filling the
    // pipe and blocking.
    close(fds[0]);
    if (encoder_ <= 0) {
        close(fds[1]);
        encoder_ = -1;
        audio_.abandon();
        error = "cannot start ffmpeg for --record";
        return false;
    }
    pipe_ = fds[1];
    framesWritten_ = 0;
    failed_ = false;
    // All zero bytes: the picture is black until frame is first called.
    current_.assign(static_cast<size_t>(width) * height * 3, 0);
    return true;
}

// If framesPerSecond were 60, time = 0.5 s would give due = 31, so frames 0 to 30 are written by
// then. A failed write ends all further output, and finish reports it.
void VideoRecorder::emitUntil(machine::Nanoseconds time) {
    // Video frame n shows the moment n / framesPerSecond.
    uint64_t due = time * framesPerSecond / machine::nsPerSecond + 1;
    while (framesWritten_ < due && !failed_) {
        const uint8_t* p = current_.data();
        size_t left = current_.size();
        while (left > 0) {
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

// The new picture is only stored here; later calls write it. When two pictures arrive between two
// video frames, the first is never written.
void VideoRecorder::frame(machine::Nanoseconds time, int frameWidth, int frameHeight, const uint32_t* pixels) {
    if (!isOpen()) return;
    // Frames up to this moment still show the previous picture.
    if (time > 0) emitUntil(time - 1);
    scaleToRgb(frameWidth, frameHeight, pixels, width, height, current_);
}

bool VideoRecorder::finish(machine::Nanoseconds endTime, std::string& error) {
    if (!isOpen()) return true;
    emitUntil(endTime);
    // End of file on its input is what makes ffmpeg complete the video; waiting first would hang.
    close(pipe_);
    pipe_ = -1;
    // waitOk stands first so that the encoder is reaped even when a write failed.
    bool encoded = waitOk(encoder_) && !failed_;
    encoder_ = -1;
    std::string audioError;
    bool audioOk = audio_.finish(audioError);
    bool ok = encoded && audioOk;
    if (ok) {
        pid_t mux = spawnFfmpeg({"-hide_banner", "-loglevel", "error", "-y", "-i", videoPart_, "-i", audioPart_, "-map",
                                 "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", muxPart_},
                                -1, -1);
        ok = mux > 0 && waitOk(mux) && std::rename(muxPart_.c_str(), path_.c_str()) == 0;
    }
    std::remove(videoPart_.c_str());
    std::remove(audioPart_.c_str());
    std::remove(muxPart_.c_str());
    if (!ok) {
        error = "cannot write " + path_ + ": " + (!audioOk ? audioError : "ffmpeg failed");
        return false;
    }
    return true;
}

void VideoRecorder::abandon() {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (encoder_ > 0) {
        kill(encoder_, SIGTERM);
        // The wait also ensures that ffmpeg no longer writes the part file when it is removed
        // below.
        waitOk(encoder_);
        encoder_ = -1;
    }
    audio_.abandon();
    if (!videoPart_.empty()) std::remove(videoPart_.c_str());
    if (!muxPart_.empty()) std::remove(muxPart_.c_str());
}

}  // namespace frontend
