// SPDX-License-Identifier: MIT
#include "host/file_output/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace file_output {
namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

bool resolve(const std::string& path, Accept accept, Resolved& out, std::string& error) {
    if (path.empty()) {
        error = "an output needs a file name";
        return false;
    }
    out = Resolved{};
    out.target = path;
    bool kernelPath = startsWith(path, "/dev/") || startsWith(path, "/proc/");
    struct stat link;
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
    kernelPath = kernelPath || startsWith(out.target, "/dev/") || startsWith(out.target, "/proc/");
    if (stat(out.target.c_str(), &out.st) == 0) {
        out.exists = true;
        bool regular = S_ISREG(out.st.st_mode);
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
        if (access(out.target.c_str(), W_OK) != 0) {
            error = cannot(path, std::strerror(errno));
            return false;
        }
        return true;
    }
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

// A fresh name beside `target` that fits the file system's name limit
// however long the target's name is: NAME.xxxxxxxx.part, NAME cut short when
// needed.
std::string temporaryNameFor(const std::string& target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness the clock and the process differ enough;
        // O_EXCL still guarantees the name is new.
        unsigned long long seed =
            static_cast<unsigned long long>(getpid()) * 2654435761u ^ static_cast<unsigned long long>(clock());
        for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 5);
    }
    std::string suffix = ".";
    for (unsigned char r : random) suffix += letters[r % (sizeof letters - 1)];
    suffix += ".part";
    std::string folder = folderOf(target);
    std::string name = nameOf(target);
    constexpr size_t nameMax = 255;
    if (name.size() + suffix.size() > nameMax) name.resize(nameMax - suffix.size());
    return (target.find('/') == std::string::npos ? std::string() : folder + "/") + name + suffix;
}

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
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(cookie->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cookie->file->recordError(n < 0 ? errno : ENOSPC);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(count);
}

int cookieSeek(void* c, off64_t* offset, int whence) {
    auto* cookie = static_cast<Cookie*>(c);
    off64_t at = lseek64(cookie->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int cookieClose(void* c) {
    auto* cookie = static_cast<Cookie*>(c);
    int result = ::close(cookie->fd);
    if (result != 0) cookie->file->recordError(errno);
    delete cookie;
    return result;
}

}  // namespace

bool identifyTarget(const std::string& path, Accept accept, FileIdentity& identity, std::string& error) {
    Resolved r;
    if (!resolve(path, accept, r, error)) return false;
    identity = {};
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
    identity.device = dir.st_dev;
    identity.inode = dir.st_ino;
    identity.name = nameOf(r.target);
    return true;
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(const std::string& path, std::string& error, Accept accept) {
    abandon();
    Resolved r;
    if (accept == Accept::folder) accept = Accept::regularFile;
    if (!resolve(path, accept, r, error)) return false;
    path_ = path;
    target_ = r.target;
    errorNumber_ = 0;
    errorText_.clear();
    inPlace_ = r.stream;
    if (inPlace_) {
        temporary_.clear();
        // A FIFO opened without blocking fails at once when nothing reads it,
        // instead of waiting for a reader that may never come.
        fd_ = ::open(target_.c_str(),
                     O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (S_ISREG(r.st.st_mode) ? O_APPEND : 0));
        if (fd_ < 0) {
            error = cannot(path, errno == ENXIO && S_ISFIFO(r.st.st_mode)
                                     ? "nothing reads the FIFO (start its reader first)"
                                     : std::strerror(errno));
            return false;
        }
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    } else {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_ = temporaryNameFor(target_);
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            error = cannot(path, std::strerror(errno));
            temporary_.clear();
            return false;
        }
        // A replaced file keeps its permissions.
        if (r.exists) fchmod(fd_, r.st.st_mode & 07777);
    }
    auto* cookie = new Cookie{this, fd_};
    stream_ = fopencookie(cookie, "w", cookie_io_functions_t{nullptr, cookieWrite, cookieSeek, cookieClose});
    if (stream_ == nullptr) {
        delete cookie;
        error = cannot(path, std::strerror(errno));
        ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty()) unlink(temporary_.c_str());
        temporary_.clear();
        return false;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void OutputFile::recordError(int errorNumber) {
    if (errorNumber_ == 0) errorNumber_ = errorNumber != 0 ? errorNumber : EIO;
}

std::string OutputFile::error() const {
    if (errorNumber_ == 0) return {};
    return cannot(path_, errorText_.empty() ? std::strerror(errorNumber_) : errorText_);
}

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

bool OutputFile::commit(std::string& error) {
    if (path_.empty()) return true;
    if (!close(error)) {
        abandon();
        return false;
    }
    if (!inPlace_ && rename(temporary_.c_str(), target_.c_str()) != 0) {
        error = cannot(path_, std::strerror(errno));
        abandon();
        return false;
    }
    temporary_.clear();
    path_.clear();
    return true;
}

void OutputFile::abandon() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
        fd_ = -1;
    }
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    path_.clear();
}

}  // namespace file_output
