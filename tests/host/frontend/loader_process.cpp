// SPDX-License-Identifier: MIT
#include "tests/host/frontend/loader_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace loader_process {

// Starts the loader binary and gathers what it leaves: how it ended, its standard output and its
// standard error. The run function goes through the shell and blocks until the end, while Child
// forks and executes directly, so that a test can signal it, type to it or close its terminal
// before calling wait. Captured streams go to files in the caller's folder, which are read and
// then deleted so that they do not show up in later listings. In terminal mode standard output
// comes from the pseudo-terminal instead.
std::string loaderPath() {
    if (const char* binary = std::getenv("LOADER_BINARY")) return binary;
    char self[4096];
    // readlink adds no terminating null, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/loader";
}

std::string makeFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void removeFolder(const std::string& path) {
    if (!path.empty()) std::system(("rm -rf " + quote(path)).c_str());
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string quote(const std::string& s) {
    std::string q = "'";
    // A single quote cannot appear inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Outcome run(const std::string& dir, const std::vector<std::string>& args, const std::string& environment,
            const std::string& redirect) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " " + quote(loaderPath());
    for (const std::string& a : args) command += " " + quote(a);
    // The shell applies redirections from left to right, so the caller's, coming last, overrides
    // the capture; the stdout file is then empty.
    command += " >" + quote(dir + "/stdout") + " 2>" + quote(dir + "/stderr") + " " + redirect;
    int raw = std::system(command.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir + "/stdout");
    r.err = slurp(dir + "/stderr");
    std::remove((dir + "/stdout").c_str());
    std::remove((dir + "/stderr").c_str());
    return r;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool anyPartFile(const std::string& dir) {
    for (const std::string& name : filesIn(dir)) {
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return true;
    }
    return false;
}

Child::Child(const std::string& dir, const std::vector<std::string>& args, const std::vector<std::string>& environment,
             bool terminal, int columns)
    : dir_(dir), terminal_(terminal) {
    std::string loader = loaderPath();
    std::vector<std::string> argv = {loader};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // Taken once argv is complete, because growing the vector could move the strings and leave
    // these pointers dangling.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    auto inChild = [&] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // putenv keeps the pointer, not a copy; the strings live on in the child until execv.
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        int err = ::open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(err, 2);
        if (!terminal) {
            int out = ::open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(out, 1);
        }
        execv(loader.c_str(), pointers.data());
        // Reached when execv fails. _exit keeps the child from running the test process's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    };
    if (terminal) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = static_cast<unsigned short>(columns);
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
    } else {
        pid_ = fork();
    }
    if (pid_ == 0) inChild();
}

Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void Child::type(const std::string& bytes) {
    if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
}

void Child::hangUp() {
    if (master_ >= 0) close(master_);
    // Marks the terminal as gone, so later calls to type and drain do nothing and the destructor
    // does not close it twice.
    master_ = -1;
}

// Takes what is ready without blocking. It has to be called repeatedly while the child runs, since
// a full terminal buffer would stall the child's writes.
void Child::drain() {
    if (master_ < 0) return;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        terminalOutput_.append(buffer, static_cast<size_t>(n));
    }
}

Outcome Child::wait(double seconds) {
    Outcome r;
    int raw = 0;
    bool ended = waitFor(
        [&] {
            drain();
            return waitpid(pid_, &raw, WNOHANG) == pid_;
        },
        seconds);
    if (!ended) {
        // After a time-out raw holds this kill, so the outcome shows status -1 and signal SIGKILL.
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
    }
    // The child has been reaped and its number may be reused, so the destructor must not signal
    // it.
    pid_ = -1;
    // Collects what the child wrote between the last drain and its end.
    drain();
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    r.out = terminal_ ? terminalOutput_ : slurp(dir_ + "/stdout");
    r.err = slurp(dir_ + "/stderr");
    std::remove((dir_ + "/stdout").c_str());
    std::remove((dir_ + "/stderr").c_str());
    return r;
}

}  // namespace loader_process
