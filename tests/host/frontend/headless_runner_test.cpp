// SPDX-License-Identifier: MIT
// The headless runner in process: the card's audio is synthesised exactly
// when a file takes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/frontend/headless_runner.h"
#include "host/frontend/run_outputs.h"
#include "host/frontend/session.h"
#include "machine/machine.h"
#include "machine/opl2/opl2.h"
#include "machine/sound/sound_blaster.h"

namespace {

// Runs a headless session in process for four seconds of machine time, once for each row pairing
// the outputs asked for with whether the sound card should see its audio as wanted. A case opens
// its outputs in a fresh folder, attaches the trace before the run, then looks at the chip before
// finishing the outputs. The WAV is measured last, against the machine's clock.
struct AudioCase {
    const char* name;
    bool wav;
    bool trace;
    bool audioWanted;
};

const AudioCase audioCases[] = {
    {"nothing", false, false, false},
    {"traceOnly", false, true, false},
    {"wav", true, false, true},
    {"wavAndTrace", true, true, true},
};

class HeadlessAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(HeadlessAudio, SynthesisedOnlyForAFileThatTakesIt) {
    const AudioCase& c = GetParam();
    // mkdtemp overwrites the X's in place, so this has to be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/loader_headless_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    frontend::Options options;
    options.headless = true;
    options.maxTime = 4 * machine::nsPerSecond;  // into the show, with the song playing
    if (c.wav) options.wavPath = dir + "/run.wav";
    if (c.trace) options.tracePath = dir + "/run.trace";
    frontend::RunOutputs outputs;
    std::string error;
    ASSERT_TRUE(outputs.open(options, error)) << error;
    frontend::Session session(options.machine);
    machine::Machine& m = session.machine();
    if (outputs.traceFile()) m.trace().attach(outputs.traceFile());
    frontend::RunReport report = frontend::runHeadless(session, options, outputs);
    EXPECT_EQ(report.stopReason, frontend::StopReason::maxTime);
    EXPECT_EQ(m.soundBlaster().audioWanted(), c.audioWanted);
    // The song's writes reached the chip either way; unheard, none wait for a render.
    EXPECT_NE(m.soundBlaster().opl()->peekRegister(0xB0) | m.soundBlaster().opl()->peekRegister(0xB1), 0);
    if (!c.audioWanted) { EXPECT_EQ(m.soundBlaster().opl()->queuedWrites(), 0u); }
    std::vector<std::string> notes;
    ASSERT_TRUE(outputs.finish(m, false, error, notes)) << error;
    if (c.wav) {
        // Measured after finish has succeeded. Samples are two bytes each, so N samples make 44 +
        // 2N bytes.
        std::FILE* f = std::fopen(options.wavPath.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 0, SEEK_END);
        const long bytes = std::ftell(f);
        std::fclose(f);
        // 44 header bytes and every sample of the run.
        EXPECT_EQ(bytes, 44 + 2 * static_cast<long>(machine::Opl2::sampleAt(m.now())));
    }
    std::system(("rm -rf " + dir).c_str());
}

// The row's name becomes the end of the test's name, so GoogleTest needs it unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Outputs, HeadlessAudio, ::testing::ValuesIn(audioCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
