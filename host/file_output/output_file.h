// SPDX-License-Identifier: MIT
// One output file, written so that nothing of value is lost on the way:
//
// - the bytes go to a temporary file in the target's folder, created
//   exclusively (O_EXCL) under a fresh random name, so neither an existing
//   name (a symlink planted there, another run's file) nor a concurrent run
//   is ever written through;
// - commit() renames it over the target only when every write succeeded; an
//   abandoned or failed file leaves the target as it was;
// - a target that exists and is not a regular file (a directory, a device, a
//   FIFO, a socket) is refused, and so is a file without write permission;
//   only an output that streams (a trace) may ask to be written straight into
//   a device or FIFO, and a FIFO is opened without blocking (refused when
//   nothing reads it);
// - a symlink to a regular file stays a link: its target is replaced;
// - the first write error is kept with its reason ("No space left on
//   device") and every later write is dropped.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace file_output {

// What a target may be besides a regular file: a stream (a character device
// or a FIFO, for an output written in place) or a folder (claimed by an
// output that fills it with files; OutputFile does not create folders).
enum class Accept { regularFile, regularFileOrStream, folder };

// What identifies a target on the file system: two paths with the same
// identity are one file (hard links, "./x" and "x", symlinks to one file).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // for a file not yet there: its name inside the folder (device, inode)
    bool operator==(const FileIdentity&) const = default;
};

// Resolves `path` as a target: the file that would be written and its identity.
// Fails with a message naming the path when it cannot be an output.
bool identifyTarget(const std::string& path, Accept accept, FileIdentity& identity, std::string& error);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // abandons an uncommitted file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks `path` and creates the temporary file beside it.
    bool create(const std::string& path, std::string& error, Accept accept = Accept::regularFile);

    // A buffered stream into the file (stdio, libpng). Write errors through it
    // are caught as they happen: failed() and error() say.
    std::FILE* stream() const { return stream_; }
    bool write(const void* bytes, size_t count);
    // Repositions the stream (e.g. to fill in a header); false on failure.
    bool seek(long offset);

    bool isOpen() const { return stream_ != nullptr; }
    bool failed() const { return errorNumber_ != 0; }
    // "cannot write PATH: REASON", empty while nothing failed.
    std::string error() const;
    const std::string& path() const { return path_; }
    // Where the bytes go until commit(): a program that writes the file by
    // name (ffmpeg) is given this path.
    const std::string& temporaryPath() const { return temporary_; }
    bool writesInPlace() const { return inPlace_; }

    // Flushes and closes the stream; false with the error when a write failed.
    bool close(std::string& error);
    // Closes (when still open) and renames the temporary file over the target.
    bool commit(std::string& error);
    // Closes and removes the temporary file; the target is left as it was.
    void abandon();

    // The stream's write function records the first error here.
    void recordError(int errorNumber);

private:
    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    std::string path_;       // as the user gave it
    std::string target_;     // the file that is replaced (a symlink's target)
    std::string temporary_;  // empty when writing in place
    bool inPlace_ = false;
    int errorNumber_ = 0;
    std::string errorText_;  // when the failure is not an errno
};

}  // namespace file_output
