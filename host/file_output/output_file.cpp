// SPDX-License-Identifier: MIT
#include "host/file_output/output_file.h"

#include <sys/file.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "host/file_output/temporary_names.h"

namespace file_output {
namespace {

// Writes one output through a stdio stream whose callbacks write to a descriptor, then puts the
// finished file in place by renaming. create() resolves the path and opens either the target
// itself or a temporary file beside it; write() and seek() go through the stream, and the
// callbacks leave the first errno in the object. commit() runs close(), check(), place() and
// settle() in that order. A caller with several files can run these steps itself, and undo() works
// only between place() and settle(). A failed commit() and the destructor end in abandon(), which
// removes an unplaced temporary.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string cannot(const std::string& path, const std::string& reason) {
    return "cannot write " + path + ": " + reason;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

// What `path` resolves to. A symlink is followed to its target, so that the
// link survives the rename; paths the kernel makes (/dev, /proc: /dev/stderr
// is a link into /proc/self/fd) are streams whatever they point to.
struct Resolved {
    std::string target;  // the path that is written or replaced
    bool exists = false;
    bool stream = false;  // written in place
    struct stat st {};
};

// Works in stages: find the real path, judge what exists there, or, when nothing does, check that
// the parent folder exists. Messages name the path as given, not the resolved one. On false `out`
// may be partly filled and must not be used.
bool resolve(const std::string& path, Accept accept, Resolved& out, std::string& error) {
    if (path.empty()) {
        error = "an output needs a file name";
        return false;
    }
    out = Resolved{};
    out.target = path;
    bool kernelPath = startsWith(path, "/dev/") || startsWith(path, "/proc/");
    struct stat link;
    // Kernel paths skip this step: /dev/stdout may lead to a pipe, whose link text is no path that
    // realpath() could find.
    if (!kernelPath && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = cannot(path, "it is a symlink to a missing file (" + std::string(std::strerror(errno)) +
                                     "); remove the link or name its target");
            return false;
        }
        out.target = real;
        std::free(real);
    }
    // Tested again on the resolved name, so a link in an ordinary folder to /dev/null counts as a
    // kernel path too.
    kernelPath = kernelPath || startsWith(out.target, "/dev/") || startsWith(out.target, "/proc/");
    if (stat(out.target.c_str(), &out.st) == 0) {
        out.exists = true;
        bool regular = S_ISREG(out.st.st_mode);
        // A block device is never a stream, so a disk is refused in either file mode. A regular
        // file counts as one only under /dev or /proc, as /dev/stdout does when it is redirected
        // to a file.
        bool stream = S_ISCHR(out.st.st_mode) || S_ISFIFO(out.st.st_mode) || (regular && kernelPath);
        if (accept == Accept::folder) {
            if (!S_ISDIR(out.st.st_mode)) {
                error = cannot(path, "it exists and is not a folder");
                return false;
            }
            return true;
        }
        if (stream && accept == Accept::regularFileOrStream) {
            out.stream = true;
        } else if (!regular || kernelPath) {
            error = cannot(path, kindOf(out.st.st_mode));
            return false;
        }
        // A file with none of its write bits set is read-only even for root,
        // who could write it anyway: the answer is the same for everyone.
        if ((out.st.st_mode & 0222) == 0) {
            error = cannot(path, "it is read-only");
            return false;
        }
        // Mode 0644 passes the test above (0644 & 0222 = 0200), but the file may belong to another
        // user or lie on a read-only file system; access() finds both.
        if (access(out.target.c_str(), W_OK) != 0) {
            error = cannot(path, std::strerror(errno));
            return false;
        }
        return true;
    }
    // errno is still that of the stat() above. Only ENOENT means a new file; ENOTDIR, from a
    // regular file in the middle of the path, is an error.
    if (errno != ENOENT) {
        error = cannot(path, std::strerror(errno));
        return false;
    }
    if (kernelPath) {
        error = cannot(path, "/dev and /proc take no new files");
        return false;
    }
    std::string folder = folderOf(out.target);
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        error = cannot(path, "there is no folder " + folder);
        return false;
    }
    return true;
}

// What fopencookie() hands to the callbacks. The stream owns `fd` through it, and cookieClose()
// ends both. `file` is a plain pointer, so the OutputFile must keep its address while the stream
// is open; it cannot be copied or moved.
struct Cookie {
    OutputFile* file;
    int fd;
};

// A failed write answers 0, never a negative count: glibc's stream code takes
// the answer as a count (fopencookie(3)), and -1 sent a large fwrite past its
// buffer on a full disk.
ssize_t cookieWrite(void* c, const char* bytes, size_t count) {
    auto* cookie = static_cast<Cookie*>(c);
    if (cookie->file->failed()) return 0;
    if (int error = writeAll(cookie->fd, bytes, count)) {
        cookie->file->recordError(error);
        return 0;
    }
    return static_cast<ssize_t>(count);
}

// Serves fseek(). The new position goes back through `offset`, as stdio expects. A pipe has no
// position, so lseek64() fails and seek() records the error.
int cookieSeek(void* c, off64_t* offset, int whence) {
    auto* cookie = static_cast<Cookie*>(c);
    off64_t at = lseek64(cookie->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

// Runs inside fclose(). The descriptor is closed here, so fd_ must be set to -1 after fclose() and
// not closed again. A close error counts, because some file systems report a failed write only
// then.
int cookieClose(void* c) {
    auto* cookie = static_cast<Cookie*>(c);
    int result = ::close(cookie->fd);
    if (result != 0) cookie->file->recordError(errno);
    delete cookie;
    return result;
}

}  // namespace

bool identifyTarget(const std::string& path, Accept accept, FileIdentity& identity, std::string& error,
                    std::string* folder) {
    Resolved r;
    if (!resolve(path, accept, r, error)) return false;
    identity = {};
    // A stream gets an empty folder, since nothing is created beside it.
    if (folder != nullptr) *folder = r.stream ? std::string() : folderOf(r.target);
    if (r.exists) {
        identity.device = r.st.st_dev;
        identity.inode = r.st.st_ino;
        return true;
    }
    struct stat dir;
    if (stat(folderOf(r.target).c_str(), &dir) != 0) {
        error = cannot(path, std::strerror(errno));
        return false;
    }
    // A new file has no inode yet, so its folder's inode and its name stand in for one. For an
    // existing file the name stays empty, or two hard links would compare as different.
    identity.device = dir.st_dev;
    identity.inode = dir.st_ino;
    identity.name = nameOf(r.target);
    return true;
}

// `done` counts the bytes taken: if write() takes 60 of 100, the next call starts at byte 60 and
// asks for 40. The descriptor must be a blocking one, as EAGAIN is returned like any other error.
int writeAll(int fd, const void* bytes, size_t count) {
    const char* at = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Repeating a write that takes nothing could loop forever.
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

OutputFile::~OutputFile() { abandon(); }

std::string OutputFile::cannot(const std::string& reason) const { return file_output::cannot(path_, reason); }

bool OutputFile::create(const std::string& path, std::string& error, Accept accept) {
    abandon();
    Resolved r;
    // This class writes files only, so resolve() must refuse an existing folder here.
    if (accept == Accept::folder) accept = Accept::regularFile;
    if (!resolve(path, accept, r, error)) return false;
    // Set before the steps that can fail, because cannot() builds its message from path_.
    path_ = path;
    inPlace_ = r.stream;
    // O_APPEND matters for a regular file behind /proc/self/fd: opened anew it starts at offset 0,
    // and without the flag the output would overwrite what is already there.
    if (inPlace_) {
        // A FIFO opened without blocking fails at once when nothing reads it,
        // instead of waiting for a reader that may never come.
        fd_ = ::open(r.target.c_str(),
                     O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (S_ISREG(r.st.st_mode) ? O_APPEND : 0));
        if (fd_ < 0) {
            error = cannot(errno == ENXIO && S_ISFIFO(r.st.st_mode) ? "nothing reads the FIFO (start its reader first)"
                                                                      : std::strerror(errno));
            path_.clear();
            return false;
        }
        // Only the open was to be non-blocking. With the flag left on, a full pipe would answer
        // EAGAIN and writeAll() would report a failure.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return openStream(error);
    }
    folder_ = folderOf(r.target);
    targetName_ = nameOf(r.target);
    // O_PATH needs no read permission on the folder and is enough for the calls relative to it. If
    // this open fails, createTemporary() skips its loop and reports the errno left here.
    folderFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!createTemporary(r.target.find('/') != std::string::npos, "", error)) return false;
    // A replaced file keeps its permissions.
    if (r.exists) fchmod(fd_, r.st.st_mode & 07777);
    return openStream(error);
}

bool OutputFile::createScratch(const OutputFile& beside, const std::string& role, std::string& error) {
    abandon();
    if (beside.folderFd_ < 0) {
        error = beside.cannot("it has no folder for its " + role);
        return false;
    }
    path_ = beside.path_;
    folder_ = beside.folder_;
    targetName_ = beside.targetName_;
    // A descriptor of its own, so either object can be closed or abandoned first.
    folderFd_ = fcntl(beside.folderFd_, F_DUPFD_CLOEXEC, 0);
    if (!createTemporary(beside.temporary_.find('/') != std::string::npos, role, error)) return false;
    // Up to here a failure names the main output; from now on messages name the scratch file.
    path_ = temporary_;
    scratch_ = true;
    return openStream(error);
}

bool OutputFile::createTemporary(bool withFolder, const std::string& role, std::string& error) {
    for (int attempt = 0; folderFd_ >= 0 && attempt < 100 && fd_ < 0; ++attempt) {
        temporaryName_ = temporaryName(targetName_, role);
        // O_EXCL makes a taken name fail with EEXIST, the one error that is retried, up to 100
        // names in all. The umask cuts 0666, so 022 gives 0644; create() then sets the mode of a
        // file being replaced.
        fd_ = ::openat(folderFd_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        error = cannot((role.empty() ? "" : "its " + role + ": ") + std::strerror(errno));
        temporaryName_.clear();
        abandon();
        return false;
    }
    // Keeps the form of the given path: a target without a slash gets a temporary path without a
    // folder.
    temporary_ = (withFolder ? folder_ + "/" : std::string()) + temporaryName_;
    // Held while the file is written: a later run does not take it for a leftover.
    flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

// Hands fd_ to a new stream and clears the error of an earlier use, which abandon() leaves alone.
// On failure no cookie is left to close the descriptor, so it is closed here.
bool OutputFile::openStream(std::string& error) {
    errorNumber_ = 0;
    errorText_.clear();
    placement_ = Placement::none;
    auto* cookie = new Cookie{this, fd_};
    stream_ = fopencookie(cookie, "w", cookie_io_functions_t{nullptr, cookieWrite, cookieSeek, cookieClose});
    if (stream_ == nullptr) {
        delete cookie;
        error = cannot(std::strerror(errno));
        ::close(fd_);
        fd_ = -1;
        abandon();
        return false;
    }
    // The 64 KiB buffer (1 << 16 = 65536) must be set before the first write. Because of it, an
    // error may show only at a later write, seek or flush.
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void OutputFile::recordError(int errorNumber) {
    // failed() tests for a number other than 0, so an error that comes without an errno becomes
    // EIO instead of being lost.
    if (errorNumber_ == 0) errorNumber_ = errorNumber != 0 ? errorNumber : EIO;
}

std::string OutputFile::error() const {
    if (errorNumber_ == 0) return {};
    return cannot(errorText_.empty() ? std::strerror(errorNumber_) : errorText_);
}

// True means that stdio took the bytes, which may still be in its buffer; close() tells whether
// they were written.
bool OutputFile::write(const void* bytes, size_t count) {
    if (stream_ == nullptr || failed()) return false;
    if (count == 0) return true;
    if (std::fwrite(bytes, 1, count, stream_) != count) recordError(errno);
    return !failed();
}

bool OutputFile::seek(long offset) {
    if (stream_ == nullptr || failed()) return false;
    if (std::fseek(stream_, offset, SEEK_SET) != 0) {
        if (inPlace_) errorText_ = "it cannot be rewound to fill in its header";
        recordError(errno);
    }
    return !failed();
}

// May be called again: without a stream it only reports the stored result.
bool OutputFile::close(std::string& error) {
    if (stream_ != nullptr) {
        if (std::fflush(stream_) != 0) recordError(errno);
        std::fclose(stream_);  // the cookie closes the descriptor and records its error
        stream_ = nullptr;
        fd_ = -1;
    }
    if (failed()) {
        error = this->error();
        return false;
    }
    return true;
}

// Changes nothing on disk, so a group of files can all be checked before the first rename.
bool OutputFile::check(std::string& error) const {
    if (path_.empty() || inPlace_) return true;
    if (scratch_) {
        error = cannot("a scratch file is never committed");
        return false;
    }
    // The folder as opened, its path, and the temporary in it: a folder
    // moved or removed during the run, or one that became read-only, fails
    // here before anything is renamed.
    struct stat opened, named, temporary;
    if (fstat(folderFd_, &opened) != 0 || stat(folder_.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        error = cannot("its folder " + folder_ + " was moved or removed during the run");
        return false;
    }
    if (fstatat(folderFd_, temporaryName_.c_str(), &temporary, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(temporary.st_mode)) {
        error = cannot("its temporary file " + temporary_ + " was removed during the run");
        return false;
    }
    if (faccessat(folderFd_, ".", W_OK, AT_EACCESS) != 0) {
        error = cannot(folder_ + ": " + std::strerror(errno));
        return false;
    }
    struct stat target;
    // RENAME_EXCHANGE would swap the file with a folder as readily as with another file.
    if (fstatat(folderFd_, targetName_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(target.st_mode)) {
        error = cannot("a folder of that name was made during the run");
        return false;
    }
    return true;
}

// Tries the rename that can be undone first. With no target the exchange fails with ENOENT and
// RENAME_NOREPLACE puts the file there. If a file appears between the two calls, EEXIST starts
// another round, three at most.
bool OutputFile::place(std::string& error, bool onlyUndoable) {
    placement_ = Placement::none;
    if (path_.empty() || inPlace_) return true;
    const char* from = temporaryName_.c_str();
    const char* to = targetName_.c_str();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Over an old file the two are exchanged, so that the old one can be put back.
        if (renameat2(folderFd_, from, folderFd_, to, RENAME_EXCHANGE) == 0) {
            placement_ = Placement::exchanged;
            return true;
        }
        if (errno == ENOENT) {
            // EINVAL here comes from a file system without rename flags. A plain rename will do,
            // since the exchange has just found no target.
            if (renameat2(folderFd_, from, folderFd_, to, RENAME_NOREPLACE) == 0 ||
                (errno == EINVAL && renameat(folderFd_, from, folderFd_, to) == 0)) {
                placement_ = Placement::created;
                return true;
            }
            if (errno == EEXIST) continue;  // a file came meanwhile: exchange with it
        } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // A file system that cannot exchange (NFS, FAT): the old file is lost on rename.
            if (onlyUndoable) return true;
            if (renameat(folderFd_, from, folderFd_, to) == 0) {
                placement_ = Placement::replaced;
                return true;
            }
        }
        break;
    }
    error = cannot(std::strerror(errno));
    return false;
}

// An exchange is undone by the same swap again, a created file by renaming it back. placement_ is
// then none, so a following abandon() deletes the new file. After a failure placement_ stays, and
// abandon() leaves the temporary name alone.
bool OutputFile::undo() {
    switch (placement_) {
    case Placement::none:
        return true;
    case Placement::exchanged:
        if (renameat2(folderFd_, temporaryName_.c_str(), folderFd_, targetName_.c_str(), RENAME_EXCHANGE) != 0)
            return false;
        break;
    case Placement::created:
        if (renameat(folderFd_, targetName_.c_str(), folderFd_, temporaryName_.c_str()) != 0) return false;
        break;
    case Placement::replaced:
        return false;
    }
    placement_ = Placement::none;
    return true;
}

void OutputFile::settle() {
    // What now has the temporary name is the old file an exchange kept.
    if (placement_ == Placement::exchanged) unlinkat(folderFd_, temporaryName_.c_str(), 0);
    // With the name cleared, abandon() has nothing to unlink. An output that place() left unplaced
    // keeps its name and loses its temporary file below, so it must be placed before this call.
    if (placement_ != Placement::none || inPlace_) temporaryName_.clear();
    placement_ = Placement::none;
    abandon();
}

bool OutputFile::commit(std::string& error) {
    if (path_.empty()) return true;
    if (!close(error) || !check(error) || !place(error)) {
        abandon();
        return false;
    }
    settle();
    return true;
}

// Can be called in any state, and a second call does nothing. fclose() still flushes, so an output
// written in place gets its buffered bytes unless a write has failed. After an exchange the
// temporary name holds the old file, hence the test of placement_ before unlinking.
void OutputFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
        fd_ = -1;
    }
    // Removed through the folder as it was opened, wherever it has moved.
    if (!temporaryName_.empty() && folderFd_ >= 0 && placement_ == Placement::none)
        unlinkat(folderFd_, temporaryName_.c_str(), 0);
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
    temporaryName_.clear();
    temporary_.clear();
    targetName_.clear();
    folder_.clear();
    path_.clear();
    placement_ = Placement::none;
    inPlace_ = false;
    scratch_ = false;
}

}  // namespace file_output
