// SPDX-License-Identifier: MIT
// The loader's song through the whole sound path on the machine: probe, the
// driver placed and started, the song started, heard, and stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "program/assets/assets.h"
#include "program/loader/loader_state.h"
#include "machine/machine.h"
#include "machine/sound/sound_blaster.h"
#include "machine/binding/components.h"
#include "machine/binding/machine_binding.h"
#include "program/sound/fm_driver_link.h"
#include "program/sound/music_control.h"
#include "program/sound/sound_blaster_probe.h"
#include "program/sound/sound_state.h"

namespace {

double rms(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// A stretch of the run with interrupts on, the driver's timer playing.
std::vector<int16_t> listen(machine::Machine& m, machine::Nanoseconds ns) {
    std::vector<int16_t> out;
    m.soundBlaster().drainAudio(out);
    out.clear();
    m.idleUntil(m.now() + ns);
    m.soundBlaster().drainAudio(out);
    return out;
}

TEST(MusicOnMachine, SongIsHeardAndStopsOnEveryProfile) {
    for (const char* profile : {"386", "486", "pentium"}) {
        machine::MachineConfig config;
        config.cpu = machine::cpuProfileByName(profile);
        machine::Machine m(config);
        platform::installComponents(m);
        platform::MachineBackend backend(m);
        platform::ScopedBinding bind(backend);
        sound::resetSoundState();
        loader::resetLoaderState();
        const platform::FarPtr vector8 = m.vector(8);

        ASSERT_EQ(sound::probeSoundBlaster(), sound::cardHasDsp + sound::cardHasFm) << profile;
        sound::soundState.driverEntry = sound::loadFmDriver();
        ASSERT_NE(sound::soundState.driverEntry.segment, 0);
        ASSERT_EQ(sound::startFmDriver(), 1) << profile;
        sound::startSong();
        EXPECT_NE(sound::songFinished(), 0);
        const double playing = rms(listen(m, 2 * machine::nsPerSecond));
        EXPECT_GT(playing, 100.0) << profile;

        sound::stopSong();
        EXPECT_EQ(sound::songFinished(), 0);
        sound::stopFmDriver();
        const platform::FarPtr after = m.vector(8);
        EXPECT_EQ(after.segment, vector8.segment);
        EXPECT_EQ(after.offset, vector8.offset);
        // Released notes fade within their release time; what remains is the
        // chip's idle output, some 40 dB below the song.
        listen(m, machine::nsPerSecond);
        EXPECT_LT(rms(listen(m, machine::nsPerSecond / 2)), playing / 100) << profile;
    }
}

// A DSP-only card: the probe takes it, the driver's own FM test refuses it.
TEST(MusicOnMachine, DspOnlyCardGivesNoDriver) {
    machine::MachineConfig config;
    config.sound.opl = false;
    machine::Machine m(config);
    platform::installComponents(m);
    platform::MachineBackend backend(m);
    platform::ScopedBinding bind(backend);
    sound::resetSoundState();
    const platform::FarPtr vector8 = m.vector(8), vector9 = m.vector(9);
    ASSERT_EQ(sound::probeSoundBlaster(), sound::cardHasDsp);
    sound::soundState.driverEntry = sound::loadFmDriver();
    EXPECT_EQ(sound::startFmDriver(), 0);
    EXPECT_EQ(m.vector(8).offset, vector8.offset);
    EXPECT_EQ(m.vector(9).offset, vector9.offset);
    EXPECT_EQ(sound::soundState.savedStatusAddress.segment, 0);
}

}  // namespace
