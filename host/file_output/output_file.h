// SPDX-License-Identifier: MIT
// One output file, written so that nothing of value is lost on the way:
//
// - the bytes go to a temporary file in the target's folder, created
//   exclusively (O_EXCL) under a fresh random name, so neither an existing
//   name (a symlink planted there, another run's file) nor a concurrent run
//   is ever written through;
// - commit() renames it over the target only when every write succeeded; an
//   abandoned or failed file leaves the target as it was; a commit that fails
//   half-way (the folder moved, the disk made read-only) puts the old file
//   back, since the rename exchanges the two (renameat2 RENAME_EXCHANGE) and
//   the old one is removed only once the new one is in place;
// - a target that exists and is not a regular file (a directory, a device, a
//   FIFO, a socket) is refused, and so is a file without write permission;
//   only an output that streams (a trace) may ask to be written straight into
//   a device or FIFO, and a FIFO is opened without blocking (refused when
//   nothing reads it);
// - a symlink to a regular file stays a link: its target is replaced;
// - the first write error is kept with its reason ("No space left on
//   device") and every later write is dropped;
// - every path goes to the kernel relative to the folder opened at create(),
//   so a temporary is found and removed even when its folder was moved away.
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
// `folder`, when given, gets the folder the file is (or would be) in.
bool identifyTarget(const std::string& path, Accept accept, FileIdentity& identity, std::string& error,
                    std::string* folder = nullptr);

// What placing a file did, so that it can be put back.
enum class Placement {
    none,        // not placed, or written in place (a stream)
    exchanged,   // over an old file, which waits under the temporary name
    created,     // where nothing was
    replaced,    // over an old file that is gone (the file system cannot exchange)
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // abandons an uncommitted file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks `path` and creates the temporary file beside it.
    bool create(const std::string& path, std::string& error, Accept accept = Accept::regularFile);
    // A scratch file beside `beside`'s target, named after it and `role`: a
    // program writes it by name and it is only ever abandoned.
    bool createScratch(const OutputFile& beside, const std::string& role, std::string& error);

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
    // Closes (when still open) and renames the temporary file over the target:
    // check(), place() and settle() in one; a failure abandons the file.
    bool commit(std::string& error);
    // Closes and removes the temporary file; the target is left as it was.
    void abandon();

    // The steps of a commit, for committing several files together. check():
    // the closed temporary is still in its folder, and that folder still at
    // its path and writable. place(): renames it over the target, keeping an
    // old file under the temporary name where the file system can;
    // `onlyUndoable`: a file that could not be put back is left unplaced
    // (true returned, placement() none) for a later call. undo(): puts back
    // what place() replaced; false when it cannot. settle(): removes the old
    // file; the output is done.
    bool check(std::string& error) const;
    bool place(std::string& error, bool onlyUndoable = false);
    bool undo();
    void settle();
    Placement placement() const { return placement_; }

    // The stream's write function records the first error here.
    void recordError(int errorNumber);

private:
    std::string cannot(const std::string& reason) const;
    // Creates the temporary file (NAME[.role].loader-PID-RANDOM.part) in the open folder.
    bool createTemporary(bool withFolder, const std::string& role, std::string& error);
    // The stdio stream over fd_.
    bool openStream(std::string& error);

    std::FILE* stream_ = nullptr;
    int fd_ = -1;
    int folderFd_ = -1;          // the target's folder (O_PATH)
    std::string path_;           // as the user gave it
    std::string folder_;         // the target's folder, as a path
    std::string targetName_;     // the name replaced in it (a symlink's target's)
    std::string temporaryName_;  // empty when writing in place
    std::string temporary_;      // folder_/temporaryName_
    bool inPlace_ = false;
    bool scratch_ = false;
    Placement placement_ = Placement::none;
    int errorNumber_ = 0;
    std::string errorText_;  // when the failure is not an errno
};

// write(2) until every byte is written, through interruptions and short
// writes (a signal arriving while a pipe is full): 0, or the error number
// (ENOSPC for a write that takes nothing).
int writeAll(int fd, const void* bytes, size_t count);

}  // namespace file_output

