// A run in a real window on a private X server (Xvfb), as a user with a
// display has it: the show runs and stops cleanly. Built with the sanitizers,
// the process must also end without a leak report: SDL opens and closes
// libraries while it finds the display and audio, and a leak in one of them
// must be named (and suppressed as the system's) rather than reported from an
// unknown module.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "loader_process.h"

namespace {

using namespace loader_process;

TEST(Window, ARunInAWindowStopsCleanly) {
    if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "needs Xvfb (scripts/deps.sh window-bench)";
    std::string dir = makeFolder("loader_window");
    // A display number of our own.
    std::string display = ":" + std::to_string(200 + getpid() % 300);
    pid_t server = fork();
    if (server == 0) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    ASSERT_TRUE(waitFor([&] { return access(("/tmp/.X11-unix/X" + display.substr(1)).c_str(), F_OK) == 0; }, 10));
    Child loader(dir, {"--keys", "esc@2", "--max-time", "3", "--no-end-screen"},
                 {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"});
    Outcome r = loader.wait(120);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("--max-time reached"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    removeFolder(dir);
}

}  // namespace
