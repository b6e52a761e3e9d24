// SPDX-License-Identifier: MIT
// The output writer against what a careless or hostile user leaves in the
// way: names that are folders, devices, FIFOs, read-only files, symlinks
// planted at temporary names, two outputs on one file, full disks.
#include <fcntl.h>
#include <sys/mount.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/file_output/output_group.h"
#include "host/file_output/temporary_names.h"

namespace {

namespace fs = std::filesystem;
using file_output::Accept;
using file_output::OutputFile;
using file_output::OutputGroup;

// Checks that a regular output appears under its name only as a whole, and that a failure leaves
// the old contents in place. Each test sets up its obstacles in a temporary folder of its own,
// runs create, write and commit on a single file, a group or a folder of files, and then compares
// contents, file types and error texts. strayFiles finds temporary files left behind. Tests that
// need a mount skip that part where mounting is refused, and TearDown unmounts before it deletes.
// The last tests cover the names of temporaries, the removal of stale ones and writes cut short by
// signals.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/output_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // A mount point cannot be deleted while something is mounted on it, so this comes before
        // remove_all. The field stays empty in tests that mounted nothing.
        if (!fullDisk.empty()) umount(fullDisk.c_str());
        fs::remove_all(dir);
    }
    // Everything in the folder but the names given.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
        }
        return stray;
    }
    // A 64 KB file system, or empty where this user may not mount one.
    fs::path smallDisk() {
        fs::path mountPoint = dir / "small";
        fs::create_directory(mountPoint);
        if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) return {};
        // Set only after the mount succeeded, so TearDown does not unmount a plain folder.
        fullDisk = mountPoint;
        return mountPoint;
    }
    fs::path dir;
    fs::path fullDisk;
};

TEST_F(OutputFiles, NothingUnderTheNameUntilCommitAndNothingBesideItAfter) {
    fs::path target = dir / "out.bin";
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(target, error)) << error;
    EXPECT_TRUE(file.write("abc", 3));
    std::fprintf(file.stream(), "%d", 42);
    EXPECT_FALSE(fs::exists(target));
    // rename works only within one file system, so the temporary file has to lie beside its
    // target.
    EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), dir);
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readText(target), "abc42");
    EXPECT_EQ(strayFiles({"out.bin"}), std::vector<std::string>{});
}

TEST_F(OutputFiles, AnAbandonedFileLeavesTheOldOneAsItWas) {
    fs::path target = dir / "out.bin";
    writeText(target, "good");
    {
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.create(target, error)) << error;
        file.write("half", 4);
    }  // destroyed without commit
    EXPECT_EQ(readText(target), "good");
    EXPECT_EQ(strayFiles({"out.bin"}), std::vector<std::string>{});
}

TEST_F(OutputFiles, RefusesTargetsThatAreNotWritableRegularFilesAndTouchesNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder"},
        {"FIFO", [](const fs::path& p) { mkfifo(p.c_str(), 0666); }, "it is a FIFO"},
        {"device",
         [](const fs::path& p) {
             // The null device's numbers; where this user may not make one, a link to it.
             if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", p);
         },
         "it is a device"},
        {"socket",
         [](const fs::path& p) {
             // bind creates the socket's entry in the folder, and closing the descriptor does not
             // remove it, so a socket nobody listens on stays at the path.
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
             bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
             close(s);
         },
         "it is a socket"},
        {"read-only file",
         [](const fs::path& p) {
             writeText(p, "keep");
             chmod(p.c_str(), 0444);
         },
         "it is read-only"},
        {"link to nothing", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, "symlink to a missing file"},
        {"missing folder", [](const fs::path&) {}, "there is no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as the file name too. The missing folder case instead needs a path
        // whose parent does not exist, hence gone/x.
        fs::path target = std::string(c.name) == std::string("missing folder") ? dir / "gone" / "x" : dir / c.name;
        c.make(target);
        // symlink_status does not follow links, so a dangling link counts as a link here and a
        // path with nothing there as not found; the type has to be the same after the refusal.
        auto before = fs::symlink_status(target).type();
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.create(target, error));
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(target).type(), before);
    }
    EXPECT_EQ(readText(dir / "read-only file"), "keep");
    EXPECT_EQ(strayFiles({"folder", "FIFO", "device", "socket", "read-only file", "link to nothing"}),
              std::vector<std::string>{});
}

TEST_F(OutputFiles, TemporaryNamesAreNeverWrittenThroughAndDifferEveryTime) {
    // Links planted at the names a writer might pick follow to a victim.
    fs::path target = dir / "out.wav";
    writeText(dir / "victim", "precious");
    for (const char* planted : {"out.wav.part", "out.wav.tmp", ".out.wav.part"})
        fs::create_symlink(dir / "victim", dir / planted);
    OutputFile first, second;
    std::string error;
    ASSERT_TRUE(first.create(target, error)) << error;
    ASSERT_TRUE(second.create(target, error)) << error;  // a second run on the same name
    EXPECT_NE(first.temporaryPath(), second.temporaryPath());
    first.write("first run", 9);
    second.write("second run", 10);
    // The commits come in the reverse order of the creates: whichever commits last owns the name,
    // and each replaces the whole file.
    ASSERT_TRUE(second.commit(error)) << error;
    EXPECT_EQ(readText(target), "second run");
    ASSERT_TRUE(first.commit(error)) << error;
    EXPECT_EQ(readText(target), "first run");  // whole, never the two mixed
    EXPECT_EQ(readText(dir / "victim"), "precious");
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
}

TEST_F(OutputFiles, ALinkToAFileStaysALinkAndItsTargetIsReplaced) {
    fs::create_directory(dir / "data");
    writeText(dir / "data" / "song.wav", "old");
    // A relative link counts from the folder that holds it, so this one means data/song.wav under
    // dir, whatever the working directory is.
    fs::create_symlink("data/song.wav", dir / "song.wav");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir / "song.wav", error)) << error;
    file.write("new", 3);
    ASSERT_TRUE(file.commit(error)) << error;
    // A rename onto the link's own name would have put a regular file in place of the link; the
    // rename has to go to the file it points to.
    EXPECT_TRUE(fs::is_symlink(dir / "song.wav"));
    EXPECT_EQ(readText(dir / "data" / "song.wav"), "new");
}

TEST_F(OutputFiles, ANameAsLongAsTheFileSystemAllows) {
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by adding to this
    // one would be refused; it has to be shortened first.
    fs::path target = dir / std::string(255, 'n');
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(target, error)) << error;
    file.write("x", 1);
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readText(target), "x");
}

TEST_F(OutputFiles, AReplacedFileKeepsItsPermissions) {
    fs::path target = dir / "script";
    writeText(target, "old");
    // The replacement is a new file with a mode of its own, so the old mode has to be carried
    // over. 0751 is unlike what a usual umask gives: 022 turns 0666 into 0644.
    chmod(target.c_str(), 0751);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(target, error)) << error;
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0751));
}

TEST_F(OutputFiles, WriteErrorsAreKeptWithTheirReason) {
    struct Case {
        const char* name;
        std::function<fs::path()> target;
        const char* reason;
    };
    // Only a stream output may be a device; /dev/full refuses every write.
    OutputFile device;
    std::string error;
    ASSERT_TRUE(device.create("/dev/full", error, Accept::regularFileOrStream)) << error;
    EXPECT_TRUE(device.writesInPlace());
    // The result is not looked at: the byte may wait in the stream's buffer, so the full device
    // may show only when close flushes it.
    device.write("x", 1);
    EXPECT_FALSE(device.close(error));
    EXPECT_NE(error.find("cannot write /dev/full: No space left on device"), std::string::npos) << error;

    fs::path disk = smallDisk();
    if (disk.empty()) GTEST_SKIP() << "no small file system can be mounted here";
    fs::path target = disk / "big.bin";
    writeText(target, "good");
    OutputFile file;
    ASSERT_TRUE(file.create(target, error)) << error;
    std::string block(4096, 'b');
    bool written = true;
    // 64 blocks of 4096 bytes are 256 KB, four times what the disk holds, so a write has to fail
    // before the loop runs out.
    for (int i = 0; i < 64 && written; ++i) written = file.write(block.data(), block.size());
    EXPECT_FALSE(written);
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.commit(error));
    EXPECT_EQ(error, "cannot write " + target.string() + ": No space left on device");
    EXPECT_EQ(readText(target), "good");
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), {}), 1);  // no temporary file left
}

TEST_F(OutputFiles, AFifoIsWrittenInPlaceOnlyWhenSomethingReadsIt) {
    fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.create(fifo, error)) << "a FIFO is not a regular file";
    EXPECT_FALSE(file.create(fifo, error, Accept::regularFileOrStream)) << "nothing reads it: no wait";
    EXPECT_NE(error.find("nothing reads the FIFO"), std::string::npos) << error;
    // Without O_NONBLOCK this open would wait for a writer, and the writer is opened further down
    // by the same thread.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(file.create(fifo, error, Accept::regularFileOrStream)) << error;
    file.write("line\n", 5);
    ASSERT_TRUE(file.commit(error)) << error;
    char buffer[8] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 5);
    close(reader);
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST_F(OutputFiles, OneFileIsNeverTwoOutputs) {
    writeText(dir / "existing", "x");
    fs::create_hard_link(dir / "existing", dir / "hard");
    fs::create_symlink("existing", dir / "soft");
    struct Case {
        fs::path first, second;
    };
    // The same new name twice has no file on disk to compare, so the paths themselves have to
    // match, even when one is spelled with a dot. The hard and the symbolic link have different
    // paths and lead to one existing file.
    const std::vector<Case> cases = {
        {dir / "new", dir / "new"},
        {dir / "new", dir / "." / "new"},
        {dir / "existing", dir / "hard"},
        {dir / "existing", dir / "soft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second.string());
        OutputGroup group;
        std::string error;
        ASSERT_NE(group.create("--wav", c.first, error), nullptr) << error;
        EXPECT_EQ(group.create("--trace", c.second, error), nullptr);
        EXPECT_NE(error.find("--wav"), std::string::npos) << error;
        EXPECT_NE(error.find("--trace"), std::string::npos) << error;
        group.abandon();
    }
    EXPECT_EQ(readText(dir / "existing"), "x");
    EXPECT_EQ(strayFiles({"existing", "hard", "soft"}), std::vector<std::string>{});
}

TEST_F(OutputFiles, AGroupRenamesNothingUnlessEveryOutputSucceeded) {
    writeText(dir / "a", "old a");
    OutputGroup group;
    std::string error;
    OutputFile* a = group.create("A", dir / "a", error);
    OutputFile* full = group.create("B", "/dev/full", error, Accept::regularFileOrStream);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(full, nullptr) << error;
    a->write("new a", 5);
    full->write("b", 1);
    EXPECT_FALSE(group.commit(error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_EQ(readText(dir / "a"), "old a");
    EXPECT_EQ(strayFiles({"a"}), std::vector<std::string>{});

    std::string bytes = "whole";
    // B is given 3 of the 5 bytes: the length decides, not the end of the string, so the file
    // holds who.
    ASSERT_TRUE(file_output::writeFiles(
        {{"A", dir / "a", bytes.data(), bytes.size()}, {"B", dir / "b", bytes.data(), 3}}, error))
        << error;
    EXPECT_EQ(readText(dir / "a"), "whole");
    EXPECT_EQ(readText(dir / "b"), "who");
}

TEST_F(OutputFiles, ARenameThatFailsLatePutsBackWhatTheEarlierOnesReplaced) {
    // A file bind-mounted over a target (as into a container) cannot be
    // renamed over: EBUSY, which no check before the renames can foresee.
    writeText(dir / "a", "old a");
    writeText(dir / "busy", "old busy");
    writeText(dir / "elsewhere", "mounted");
    if (mount((dir / "elsewhere").c_str(), (dir / "busy").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    fullDisk = dir / "busy";  // unmounted by TearDown
    OutputGroup group;
    std::string error;
    // The output that cannot be renamed is created last, so that, taken in this order, the other
    // two are already in place when it fails: one over an old file, one under a new name.
    OutputFile* a = group.create("A", dir / "a", error);
    OutputFile* fresh = group.create("NEW", dir / "new", error);
    OutputFile* busy = group.create("B", dir / "busy", error);
    ASSERT_TRUE(a && fresh && busy) << error;
    a->write("new a", 5);
    fresh->write("new", 3);
    busy->write("new busy", 8);
    EXPECT_FALSE(group.commit(error));
    EXPECT_NE(error.find("cannot write " + (dir / "busy").string() + ": Device or resource busy"), std::string::npos)
        << error;
    EXPECT_NE(error.find("nothing was replaced"), std::string::npos) << error;
    // Undoing takes two forms: the replaced file gets its old contents back, and the name that was
    // new disappears again.
    EXPECT_EQ(readText(dir / "a"), "old a");
    EXPECT_FALSE(fs::exists(dir / "new"));
    // The mounted file hides the one below it, so the path shows the contents of elsewhere and not
    // old busy.
    EXPECT_EQ(readText(dir / "busy"), "mounted");
    EXPECT_EQ(strayFiles({"a", "busy", "elsewhere"}), std::vector<std::string>{});
}

TEST_F(OutputFiles, AFolderOfFilesAppearsWholeOrNotAtAll) {
    // Into a folder not there yet: it appears at the commit, by one rename.
    {
        file_output::OutputFolder folder;
        std::string error;
        ASSERT_TRUE(folder.create(dir / "frames", error)) << error;
        EXPECT_TRUE(folder.writeFile("f1", "one", 3));
        EXPECT_TRUE(folder.writeFile("f2", "two", 3));
        EXPECT_FALSE(fs::exists(dir / "frames"));
        ASSERT_TRUE(folder.commit(error)) << error;
        EXPECT_EQ(readText(dir / "frames" / "f2"), "two");
        EXPECT_EQ(strayFiles({"frames"}), std::vector<std::string>{});
    }
    // Into a folder that holds other files: they stay; a file of one of the
    // new names made meanwhile is not replaced, and then none is moved in.
    fs::create_directory(dir / "kept");
    writeText(dir / "kept" / "notes", "notes");
    file_output::OutputFolder folder;
    std::string error;
    ASSERT_TRUE(folder.create(dir / "kept", error)) << error;
    EXPECT_TRUE(folder.writeFile("f1", "one", 3));
    EXPECT_TRUE(folder.writeFile("f2", "two", 3));
    writeText(dir / "kept" / "f2", "theirs");
    EXPECT_FALSE(folder.commit(error));
    EXPECT_NE(error.find("kept/f2: File exists"), std::string::npos) << error;
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(dir / "kept")) inside.push_back(e.path().filename());
    std::sort(inside.begin(), inside.end());
    // f1 had no obstacle, so its absence shows that the commit is all or nothing. Sorting is
    // needed because a directory is listed in no set order.
    EXPECT_EQ(inside, (std::vector<std::string>{"f2", "notes"}));
    EXPECT_EQ(readText(dir / "kept" / "f2"), "theirs");
    fs::remove(dir / "kept" / "f2");
    // The same object is used again after its failed commit, so create has to start afresh: f2 of
    // the first try must not come along.
    ASSERT_TRUE(folder.create(dir / "kept", error)) << error;
    EXPECT_TRUE(folder.writeFile("f1", "one", 3));
    ASSERT_TRUE(folder.commit(error)) << error;
    EXPECT_EQ(readText(dir / "kept" / "f1"), "one");
    EXPECT_EQ(readText(dir / "kept" / "notes"), "notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kept"), {}), 2);
}

TEST_F(OutputFiles, TemporaryNamesFitAndNameTheirProcess) {
    for (const std::string& name : {std::string("a.wav"), std::string(255, 'n')}) {
        for (const char* role : {"", "video"}) {
            std::string temporary = file_output::temporaryName(name, role);
            EXPECT_LE(temporary.size(), 255u);
            EXPECT_EQ(temporary.compare(0, 5, name, 0, 5), 0) << temporary;
            EXPECT_EQ(file_output::temporaryOwner(temporary), getpid()) << temporary;
        }
    }
    // Each name fails the pattern somewhere: no process ID at all, a wrong ending, an empty ID,
    // seven letters for eight, capitals, an ID that is not a number. 0 means that the name is no
    // temporary.
    for (const char* other : {"a.wav", "a.wav.part", "a.loader-12-abcdefgh.wav", "a.loader--abcdefgh.part",
                              "a.loader-12-abcdefg.part", "a.loader-12-ABCDEFGH.part", "a.loader-x-abcdefgh.part"})
        EXPECT_EQ(file_output::temporaryOwner(other), 0) << other;
}

// A process ID that no process has now.
pid_t goneProcess() {
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means that it does
    // not, whereas EPERM would mean a process this user may not signal. Counting down from a high
    // number usually finds a free ID at once.
    for (pid_t pid = 4000000;; --pid)
        if (kill(pid, 0) != 0 && errno == ESRCH) return pid;
}

TEST_F(OutputFiles, LeftoversOfProcessesThatAreGoneAreRemovedAndNothingElse) {
    const std::string gone = ".loader-" + std::to_string(goneProcess()) + "-abcdefgh.part";
    const std::string alive = ".loader-" + std::to_string(getppid()) + "-abcdefgh.part";
    writeText(dir / ("a.wav" + gone), "stale");
    fs::create_directory(dir / ("frames" + gone));
    writeText(dir / ("frames" + gone) / "frame_000001.png", "stale");
    writeText(dir / ("b.wav" + alive), "being written");
    writeText(dir / ("c.wav" + gone), "locked by a process in another PID namespace");
    // flock locks belong to the open file, so this one stands in the way even of another open in
    // the same process. The name says gone, the lock says in use, and the lock has to win; the
    // descriptor stays open until the checks are done.
    int locked = open((dir / ("c.wav" + gone)).c_str(), O_RDONLY);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    writeText(dir / "victim", "precious");
    fs::create_symlink(dir / "victim", dir / ("link" + gone));
    // A stale folder with only files in it, like frames, is removed; one that holds another folder
    // is left alone.
    fs::create_directory(dir / ("deep" + gone));
    fs::create_directory(dir / ("deep" + gone) / "inner");
    writeText(dir / "a.wav.part", "someone else's");
    std::vector<std::string> removed = file_output::removeStaleTemporaries(dir);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"a.wav" + gone, "frames" + gone}));
    EXPECT_EQ(strayFiles({"b.wav" + alive, "c.wav" + gone, "victim", "link" + gone, "deep" + gone, "a.wav.part"}),
              std::vector<std::string>{});
    EXPECT_EQ(readText(dir / "victim"), "precious");
    close(locked);
}

// Signals arrive while the stream waits on a full pipe: each write(2) then
// returns having written part of its bytes, and every byte must still go.
TEST_F(OutputFiles, ShortWritesToAPipeLoseNothing) {
    fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The flag was needed only to open without a writer. From here on read should wait for data
    // instead of failing with EAGAIN.
    fcntl(reader, F_SETFL, 0);
    struct sigaction interrupt {}, before {};
    interrupt.sa_handler = [](int) {};  // no SA_RESTART: a blocked write returns what it wrote
    sigaction(SIGUSR1, &interrupt, &before);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(fifo, error, Accept::regularFileOrStream)) << error;
    std::string sent;
    // Four megabytes of counting numbers, 0,1,2 and so on, so a lost, doubled or swapped piece
    // shows in the text and not just in its length.
    for (int i = 0; sent.size() < (4 << 20); ++i) sent += std::to_string(i) + ",";
    std::string received;
    std::thread drain([&] {
        char buffer[4096];
        // Only 0 ends the loop, and read gives that once the writer has closed the FIFO and the
        // pipe is empty.
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) != 0;) {
            if (n > 0) received.append(buffer, static_cast<size_t>(n));
            // Pauses for a millisecond whenever the total has just passed a multiple of 64 KB, so
            // the pipe fills up and the writer has to wait in the middle of a write.
            if (received.size() % (64 << 10) < sizeof buffer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<bool> writing{true};
    pthread_t writer = pthread_self();
    std::thread signaller([&] {
        while (writing) {
            pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // 100000 bytes are more than the 65536 a Linux pipe holds by default, so such a piece cannot
    // go in at once; the last piece is whatever is left.
    for (size_t at = 0; at < sent.size(); at += 100000) file.write(sent.data() + at, std::min<size_t>(100000, sent.size() - at));
    // Closes the FIFO, which is what lets the reading thread finish; joining it earlier would wait
    // for ever.
    bool committed = file.commit(error);
    writing = false;
    // The signaller has to be gone before the old action returns, as SIGUSR1 by default ends the
    // process.
    signaller.join();
    drain.join();
    sigaction(SIGUSR1, &before, nullptr);
    close(reader);
    EXPECT_TRUE(committed) << error;
    EXPECT_EQ(received.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both strings of four megabytes.
    EXPECT_TRUE(received == sent);
}

}  // namespace
