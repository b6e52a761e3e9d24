// SPDX-License-Identifier: MIT
// A video of the run with its sound, made by ffmpeg. Frames go down a pipe to
// an ffmpeg that encodes them into a scratch file beside the target, the
// sound into a scratch WAV beside it; finish() muxes the two into the
// target's temporary file, which its output group renames into place. Every
// path reaches ffmpeg as "file:PATH", never as a URL.
//
// The container follows the name (.mp4, .mkv, .mov, .webm, .avi) and the
// codecs follow the container; open() tries the whole chain on a moment of
// black before the run, so a name or an ffmpeg that cannot make the file is
// refused before anything is spent. Each ffmpeg runs in a process group of
// its own: Ctrl+C in the terminal reaches the loader, which finishes the
// video, and not the encoder.
//
// The video has a fixed size and rate, 640x480 at 60 frames a second, though
// the VGA's own frame size and refresh change with the mode (720x400 at 70 Hz
// in text mode, 640x480 at 60 Hz in graphics). Every frame is scaled to
// 640x480 as a 4:3 monitor shows it (nearest pixel: 720 -> 640 leaves out the
// ninth, blank column of each character cell); each video frame shows the last
// retrace's frame at or before its moment, so picture and sound stay in step.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_output/output_file.h"
#include "host/frontend/wav_writer.h"
#include "machine/clock.h"

namespace frontend {

struct VideoFormat {
    const char* extension;  // with its dot, lower case
    const char* muxer;      // ffmpeg's -f
    const char* description;
    std::vector<std::string> videoCodec;  // ffmpeg options
    std::vector<std::string> audioCodec;
    std::vector<std::string> muxOptions;  // for putting the encoded video into the container
};

// The container named by the file's extension, or nullptr.
const VideoFormat* videoFormatFor(const std::string& path);
// ".mp4, .mkv, ..." for messages.
std::string videoFormatNames();

class VideoRecorder {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int framesPerSecond = 60;

    // Whether an ffmpeg can be found on PATH.
    static bool ffmpegAvailable();
    // The protocol ffmpeg would take `path` for ("pipe" for "pipe:1.mp4"), or
    // empty. The recorder hands ffmpeg every path through its file protocol,
    // so such a name would make a file of that name, not what ffmpeg makes
    // of the URL; the caller refuses it.
    static std::string protocolOf(const std::string& path);

    VideoRecorder() = default;
    ~VideoRecorder();  // abandons an unfinished recording
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Records into `target` (created, committed by its owner).
    bool open(file_output::OutputFile& target, int sampleRateHz, std::string& error);
    bool isOpen() const { return encoder_ > 0; }
    // The frame that the monitor shows from `time` on. `changed` false: the
    // picture of the previous call, already scaled, so it is not scaled again.
    void frame(machine::Nanoseconds time, int frameWidth, int frameHeight, const uint32_t* pixels, bool changed = true);
    void audio(const std::vector<int16_t>& samples) { audio_.append(samples); }
    // The encoder stopped taking frames, or the sound could not be written.
    bool failed() const { return failed_ || audio_.failed(); }
    std::string error() const;
    // Ends the video at `endTime` and writes the target's temporary file.
    bool finish(machine::Nanoseconds endTime, std::string& error);
    void abandon();

private:
    void emitUntil(machine::Nanoseconds time);

    const VideoFormat* format_ = nullptr;
    file_output::OutputFile* target_ = nullptr;
    file_output::OutputFile videoPart_, audioPart_;
    pid_t encoder_ = -1;
    int pipe_ = -1;
    bool failed_ = false;
    uint64_t framesWritten_ = 0;
    std::vector<uint8_t> current_;  // the last frame, scaled, RGB
    WavWriter audio_;
};

// Nearest-pixel scaling of a 0x00RRGGBB frame to an RGB24 picture.
void scaleToRgb(int fromWidth, int fromHeight, const uint32_t* pixels, int toWidth, int toHeight,
                std::vector<uint8_t>& out);

}  // namespace frontend
