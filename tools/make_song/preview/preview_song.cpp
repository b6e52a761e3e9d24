// preview_song: renders a CMF file through the Nuked OPL3 emulator of
// libadplug (OPL2 registers only) to a 16-bit stereo WAV, to judge the
// song's balance while composing. A sketch of a player: MIDI channel n
// plays on OPL channel n, rhythm-mode drums on channels 11-15.
// Built by hand, outside the project build:
//   g++ -std=c++20 -O2 preview_song.cpp $(pkg-config --cflags --libs adplug) -o preview_song
//   ./preview_song song.bin out.wav [loops [channel mask]]
#include <adplug/nemuopl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Reads a whole song into memory, plays it one or more times through an emulated chip and saves
// the collected samples as a WAV. play() walks the event stream: each delta time goes to wait(),
// which renders the sound up to that moment, and only then does the event change registers. Chip
// state, the drum bits, the chosen programs and the sample buffer all live in Player, so they
// carry over from one loop to the next.
constexpr int sampleRateHz = 49716;
constexpr int operatorOffset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr int rhythmRegister = 0xBD;
constexpr int drumBit[5] = {0x10, 0x08, 0x04, 0x02, 0x01};    // BD SD TOM TC HH
// SD and HH share channel 7, TOM and TC share channel 8, so the latest note of a pair sets the
// frequency for both.
constexpr int drumOplChannel[5] = {6, 7, 8, 8, 7};
constexpr int drumOperator[5] = {-1, 0x14, 0x12, 0x15, 0x11};  // -1: both of channel 6

struct Player {
    CNemuopl opl{sampleRateHz};
    // Only a reference: the caller's vector must outlive the Player.
    const std::vector<uint8_t>& song;
    std::vector<short> out;
    uint8_t rhythm = 0;
    int program[16] = {};
    unsigned mask = 0xFFFF;  // channels heard
    double samplesPerTick;
    double pending = 0;

    Player(const std::vector<uint8_t>& s) : song(s) {
        samplesPerTick = sampleRateHz / double(s[0x0C] | s[0x0D] << 8);
        opl.init();
        // Enables waveform selection, which an OPL2 needs before the 0xE0 registers take effect.
        opl.write(0x01, 0x20);
    }
    const uint8_t* instrument(int p) { return &song[(song[6] | song[7] << 8) + 16 * p]; }
    // The record alternates modulator and carrier bytes, with the carrier's registers 3 above the
    // modulator's: channel 3 uses offsets 0x08 and 0x0B.
    void setVoice(int ch, const uint8_t* r) {
        int m = operatorOffset[ch], c = m + 3;
        int regs[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
        for (int k = 0; k < 5; ++k) {
            opl.write(regs[k] + m, r[2 * k]);
            opl.write(regs[k] + c, r[2 * k + 1]);
        }
        opl.write(0xC0 + ch, r[10]);
    }
    // A single-operator drum takes just the even, modulator bytes of its record.
    void setOperator(int op, const uint8_t* r) {
        int regs[5] = {0x20, 0x40, 0x60, 0x80, 0xE0};
        for (int k = 0; k < 5; ++k) opl.write(regs[k] + op, r[2 * k]);
    }
    // Raises the block until the frequency number fits in 10 bits. Pitch 69 (440 Hz) starts at
    // 9280 and halves to 580 at block 4, giving 0x44 in the low register and, with key on, 0x32 in
    // the high one.
    void frequency(int ch, int pitch, bool keyOn) {
        double f = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        int block = 0;
        int fnum = int(f * (1 << (20 - block)) / 49716.0 + 0.5);
        while (fnum > 1023 && block < 7) fnum = int(f * (1 << (20 - ++block)) / 49716.0 + 0.5);
        opl.write(0xA0 + ch, fnum & 0xFF);
        opl.write(0xB0 + ch, (keyOn ? 0x20 : 0) | block << 2 | fnum >> 8);
    }
    void noteOn(int ch, int pitch) {
        if (ch >= 11) {
            int d = ch - 11;
            const uint8_t* r = instrument(program[ch]);
            if (d == 0) setVoice(6, r);
            else setOperator(drumOperator[d], r);
            frequency(drumOplChannel[d], pitch, false);
            // The bit must drop before it rises, since a drum starts on that change; otherwise a
            // repeated hit would stay silent.
            rhythm &= ~drumBit[d];
            opl.write(rhythmRegister, rhythm);
            rhythm |= drumBit[d];
            opl.write(rhythmRegister, rhythm);
        } else if (ch < 9) {
            setVoice(ch, instrument(program[ch]));
            frequency(ch, pitch, false);
            frequency(ch, pitch, true);
        }
    }
    void noteOff(int ch, int pitch) {
        if (ch >= 11) {
            rhythm &= ~drumBit[ch - 11];
            opl.write(rhythmRegister, rhythm);
        } else if (ch < 9) {
            frequency(ch, pitch, false);
        }
    }
    void wait(uint32_t ticks) {
        // The fraction of a sample is kept for the next call, so rounding never builds up into
        // tempo drift. At 96 ticks per second a tick is 517.875 samples: the first yields 517, the
        // second 518.
        pending += ticks * samplesPerTick;
        int n = int(pending);
        pending -= n;
        std::vector<short> buf(2 * size_t(n));
        if (n > 0) opl.update(buf.data(), n);
        out.insert(out.end(), buf.begin(), buf.end());
    }
    void play() {
        size_t at = song[8] | song[9] << 8;
        uint8_t running = 0;
        for (;;) {
            uint32_t delta = 0;
            uint8_t b;
            do {
                b = song[at++];
                // Seven bits per byte, high bit meaning more follow: 0x81 0x00 gives 128.
                delta = delta << 7 | (b & 0x7F);
            } while (b & 0x80);
            wait(delta);
            // A byte below 0x80 is already data, so it is not consumed and the previous status
            // applies again.
            uint8_t status = song[at];
            if (status & 0x80) ++at;
            else status = running;
            if (status == 0xFF) {
                uint8_t type = song[at++];
                uint8_t len = song[at++];
                at += len;
                if (type == 0x2F) return;
                continue;
            }
            running = status;
            int ch = status & 15;
            switch (status & 0xF0) {
            case 0x90:
                // A masked note still has its two data bytes skipped below, keeping the stream in
                // step.
                if (!(mask >> ch & 1)) {
                } else if (song[at + 1]) noteOn(ch, song[at]);
                else noteOff(ch, song[at]);
                at += 2;
                break;
            case 0x80: noteOff(ch, song[at]); at += 2; break;
            case 0xB0:
                if (song[at] == 0x67) {
                    rhythm = song[at + 1] ? 0x20 : 0;
                    opl.write(rhythmRegister, rhythm);
                }
                at += 2;
                break;
            case 0xC0: program[ch] = song[at++]; break;
            default: at += 2;
            }
        }
    }
};

void put32(std::FILE* f, uint32_t v) { std::fwrite(&v, 4, 1, f); }
void put16(std::FILE* f, uint16_t v) { std::fwrite(&v, 2, 1, f); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_song SONG.cmf OUT.wav [loops]\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    std::vector<uint8_t> song;
    int c;
    while ((c = std::fgetc(in)) != EOF) song.push_back(uint8_t(c));
    std::fclose(in);
    Player p(song);
    int loops = argc > 3 ? std::atoi(argv[3]) : 1;
    if (argc > 4) p.mask = unsigned(std::strtoul(argv[4], nullptr, 0));
    for (int k = 0; k < loops; ++k) p.play();
    // Renders 96 more ticks so that releasing notes can fade.
    p.wait(96);
    std::FILE* f = std::fopen(argv[2], "wb");
    uint32_t bytes = uint32_t(p.out.size() * 2);
    // 36 counts the header bytes after the RIFF size field.
    std::fwrite("RIFF", 1, 4, f); put32(f, 36 + bytes); std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16); put16(f, 1); put16(f, 2); put32(f, sampleRateHz); put32(f, sampleRateHz * 4); put16(f, 4); put16(f, 16);
    std::fwrite("data", 1, 4, f); put32(f, bytes);
    std::fwrite(p.out.data(), 2, p.out.size(), f);
    std::fclose(f);
    return 0;
}
