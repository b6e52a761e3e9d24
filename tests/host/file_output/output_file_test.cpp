// SPDX-License-Identifier: MIT
// The output writer against what a careless or hostile user leaves in the
// way: names that are folders, devices, FIFOs, read-only files, symlinks
// planted at temporary names, two outputs on one file, full disks.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/file_output/output_group.h"

namespace {

namespace fs = std::filesystem;
using file_output::Accept;
using file_output::OutputFile;
using file_output::OutputGroup;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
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
        fs::path target = std::string(c.name) == std::string("missing folder") ? dir / "gone" / "x" : dir / c.name;
        c.make(target);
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
    fs::create_symlink("data/song.wav", dir / "song.wav");
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir / "song.wav", error)) << error;
    file.write("new", 3);
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "song.wav"));
    EXPECT_EQ(readText(dir / "data" / "song.wav"), "new");
}

TEST_F(OutputFiles, ANameAsLongAsTheFileSystemAllows) {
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
    ASSERT_TRUE(file_output::writeFiles(
        {{"A", dir / "a", bytes.data(), bytes.size()}, {"B", dir / "b", bytes.data(), 3}}, error))
        << error;
    EXPECT_EQ(readText(dir / "a"), "whole");
    EXPECT_EQ(readText(dir / "b"), "who");
}

}  // namespace
