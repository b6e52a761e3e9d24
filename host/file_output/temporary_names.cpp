// SPDX-License-Identifier: MIT
#include "host/file_output/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace file_output {
namespace {

// Builds and recognises the names of temporaries, and deletes those whose writer is gone.
// temporaryName() and temporaryOwner() are two halves of one format, so a change to these
// constants or to the order of the parts must suit both. removeStaleTemporaries() first reads the
// folder to the end and notes the names whose owner no longer exists, then opens each one, tries
// its lock and unlinks it relative to the folder's descriptor.
constexpr char marker[] = ".loader-";
constexpr char suffix[] = ".part";
constexpr size_t randomLetters = 8;
constexpr size_t nameMax = 255;  // NAME_MAX of every Linux file system the writers meet

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A folder of regular files only: the files' names, else false.
bool regularFilesIn(int folderFd, std::vector<std::string>& names) {
    // closedir() closes the descriptor it was given, so it gets a duplicate; the caller goes on
    // using folderFd for its unlinkat() calls.
    int fd = dup(folderFd);
    if (fd < 0) return false;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }
    bool onlyFiles = true;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat st;
        // One entry that is not a regular file rules out the whole folder. A symlink counts as
        // itself, not as what it points to. `names` may be partly filled when this returns false.
        if (fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            onlyFiles = false;
            break;
        }
        names.push_back(entry->d_name);
    }
    closedir(dir);
    return onlyFiles;
}

}  // namespace

// "out/a.png" gives "out", "/a.png" gives "/", and "out/" gives "out" with an empty nameOf().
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

std::string temporaryName(const std::string& name, const std::string& role) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[randomLetters];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness the clock differs enough; the
        // writers create their temporaries exclusively, so a name met twice
        // is only tried again.
        unsigned long long seed = static_cast<unsigned long long>(clock()) * 2654435761u ^
                                  static_cast<unsigned long long>(time(nullptr));
        // Each byte moves the seed on by five bits, so neighbouring bytes share three; the eight
        // of them draw on 40 bits of shift.
        for (unsigned char& r : random) r = static_cast<unsigned char>(seed >>= 5);
    }
    std::string tail = marker + std::to_string(getpid()) + "-";
    for (unsigned char r : random) tail += letters[r % (sizeof letters - 1)];
    tail += suffix;
    std::string base = role.empty() ? name : name + "." + role;
    // For process 12345 the tail is 8 + 5 + 1 + 8 + 5 = 27 bytes, which leaves 228 for the base.
    // The cut comes off its end, so the role goes before the name does.
    if (base.size() + tail.size() > nameMax) base.resize(nameMax - tail.size());
    return base + tail;
}

pid_t temporaryOwner(const std::string& name) {
    if (!endsWith(name, suffix)) return 0;
    // The last marker counts, as the target's own name may contain one.
    size_t at = name.rfind(marker);
    if (at == std::string::npos) return 0;
    const size_t digitsFrom = at + sizeof marker - 1;
    size_t p = digitsFrom;
    long long pid = 0;
    while (p < name.size() && name[p] >= '0' && name[p] <= '9' && p - digitsFrom < 10) pid = pid * 10 + (name[p++] - '0');
    // Ten digits at most are read, so the sum cannot overflow; an eleventh stands where the hyphen
    // must be and fails here. "a.loader-123-abcd1234.part" passes with 123.
    if (p == digitsFrom || pid <= 0 || pid > 0x7fffffff || p >= name.size() || name[p] != '-') return 0;
    ++p;
    for (size_t i = 0; i < randomLetters; ++i, ++p) {
        if (p >= name.size() || !((name[p] >= 'a' && name[p] <= 'z') || (name[p] >= '0' && name[p] <= '9'))) return 0;
    }
    return name.compare(p, std::string::npos, suffix) == 0 ? static_cast<pid_t>(pid) : 0;
}

std::vector<std::string> removeStaleTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return removed;
    // Names are collected first, so nothing is deleted while readdir() is still walking the
    // folder.
    std::vector<std::string> candidates;
    if (DIR* dir = fdopendir(dup(folderFd))) {
        while (dirent* entry = readdir(dir)) {
            pid_t owner = temporaryOwner(entry->d_name);
            // kill(pid, 0) fails with ESRCH only when no such process exists;
            // EPERM means it runs under another user.
            if (owner != 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
                candidates.push_back(entry->d_name);
        }
        closedir(dir);
    }
    for (const std::string& name : candidates) {
        struct stat st;
        if (fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        bool isFolder = S_ISDIR(st.st_mode);
        if (!isFolder && !S_ISREG(st.st_mode)) continue;
        // The entry can change after the fstatat() above: O_NOFOLLOW refuses a symlink put in its
        // place, and O_NONBLOCK keeps a FIFO from blocking the open.
        int fd = openat(folderFd, name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
        if (fd < 0) continue;
        // A temporary still locked is written by a process this one cannot see.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::vector<std::string> inside;
            if (!isFolder) {
                if (unlinkat(folderFd, name.c_str(), 0) == 0) removed.push_back(name);
            } else if (regularFilesIn(fd, inside)) {
                for (const std::string& file : inside) unlinkat(fd, file.c_str(), 0);
                // AT_REMOVEDIR fails on a folder that is not empty, so a folder is reported as
                // removed only when its files really went.
                if (unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0) removed.push_back(name);
            }
        }
        // Also drops the lock, which is thus held until the unlinking is over.
        close(fd);
    }
    close(folderFd);
    return removed;
}

}  // namespace file_output
