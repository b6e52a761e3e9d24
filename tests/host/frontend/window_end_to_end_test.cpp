// SPDX-License-Identifier: MIT
// A run in a real window on a private X server (Xvfb), as a user with a
// display has it: the show runs and stops cleanly. Built with the sanitizers,
// the process must also end without a leak report: SDL opens and closes
// libraries while it finds the display and audio, and a leak in one of them
// must be named (and suppressed as the system's) rather than reported from an
// unknown module.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/frontend/loader_process.h"

namespace {

using namespace loader_process;

// A private X server with no window manager, as a kiosk's bare X server;
// stopped at the end of the scope. Xvfb picks a free display itself and
// writes its number to -displayfd only once it accepts clients, so neither a
// display in use nor a server still starting up is ever taken.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return;
        server_ = fork();
        if (server_ == 0) {
            close(ready[0]);
            std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        pollfd p{ready[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateDisplay() {
        if (server_ <= 0) return;
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    bool ready() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    pid_t server_ = -1;
};

// What a shell command on the display prints (its first line).
std::string onDisplay(const PrivateDisplay& display, const std::string& command) {
    std::string line;
    if (FILE* p = popen(("DISPLAY=" + display.name() + " " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        if (fgets(buffer, sizeof buffer, p)) line = buffer;
        pclose(p);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

// X11 by name: an SDL_VIDEODRIVER in the caller's environment must not move
// the window somewhere the test cannot see it.
std::vector<std::string> windowEnvironment(const PrivateDisplay& display) {
    return {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
}

TEST(Window, ARunInAWindowStopsCleanly) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb (scripts/deps.sh installs them)";
    std::string dir = makeFolder("loader_window");
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    Child loader(dir, {"--keys", "esc@2", "--max-time", "3", "--no-end-screen"}, windowEnvironment(display));
    Outcome r = loader.wait(120);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("--max-time reached"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("running headless"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    removeFolder(dir);
}

// With no window manager nobody grows a window that asks for full screen:
// F11 must still fill the screen, and the second F11 bring the window back.
TEST(Window, FullScreenByKeyOnABareXServer) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh installs them)";
    }
    std::string dir = makeFolder("loader_window");
    PrivateDisplay display;
    ASSERT_TRUE(display.ready());
    Child loader(dir, {"--scale", "1", "--max-time", "60", "--no-end-screen"}, windowEnvironment(display));
    std::string window;
    std::string search = "xdotool search --onlyvisible --pid " + std::to_string(loader.pid());
    ASSERT_TRUE(waitFor([&] { return !(window = onDisplay(display, search)).empty(); }, 30))
        << "no window of the loader on " << display.name() << "; its messages: " << slurp(dir + "/stderr");
    // SDL may replace the window it first mapped (a renderer that needs
    // another visual recreates it), so the window is looked up each time.
    auto current = [&] {
        std::string now = onDisplay(display, search);
        return now.empty() ? window : now;
    };
    auto size = [&] {
        return onDisplay(display, "xdotool getwindowgeometry " + current() + " | sed -n 's/.*Geometry: //p'");
    };
    EXPECT_TRUE(waitFor([&] { return size() == "640x480"; }, 10)) << size();
    onDisplay(display, "xdotool key --window " + current() + " F11");
    EXPECT_TRUE(waitFor([&] { return size() == "1024x768"; }, 10)) << "after F11: " << size();
    onDisplay(display, "xdotool key --window " + current() + " F11");
    EXPECT_TRUE(waitFor([&] { return size() == "640x480"; }, 10)) << "after the second F11: " << size();
    kill(loader.pid(), SIGTERM);
    Outcome r = loader.wait(30);
    EXPECT_EQ(r.status, 4) << r.err;
    removeFolder(dir);
}

}  // namespace
