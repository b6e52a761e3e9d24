// SPDX-License-Identifier: MIT
// Compares what LOADER.EXE left in DOSBox or Bochs with what the loader shows
// on the virtual PC, on everything that does not depend on the emulator's
// wall-clock pace:
//
//   compare_runs picture DOSBOX.png VIRTUAL.png PICTURE.bin
//       every pixel whose picture index is outside the cycled entries 234-249
//       has the same colour (6 bits a channel, as the DAC holds it)
//   compare_runs text SAVESTAT.BIN END_SCREEN.bin STATUS
//       the program ended with STATUS, in text mode 3, the text screen holds
//       the end screen (scrolled up two rows by DOS's prompt and the next
//       command), and the BIOS keyboard buffer holds exactly one key: Escape
//   compare_runs message DOSBOX.txt VIRTUAL.txt SAVESTAT.BIN [STATUS]
//       the message byte for byte, and exit status STATUS (1, the no-card
//       status, when not given)
//   compare_runs music DOSBOX.wav VIRTUAL.wav THRESHOLD [WINDOW_MS [STRETCH_%]]
//       the loudness envelopes (10 ms windows unless given) correlate at least
//       THRESHOLD at the best lag, the first capture's time scale stretched
//       by up to STRETCH_% either way (0 unless given); the reversed envelope
//       and silence must stay below it
//   compare_runs vectors BEFORE.BIN SAVESTAT.BIN
//       interrupt vectors 08h and 09h after the program are what they were
//       before it (SAVESTAT.COM BEFORE.BIN ran first)
//   compare_runs silence DOSBOX.wav
//       no 10 ms window of the capture is louder than a whisper
//   compare_runs trace TRACE.BIN VIRTUAL.trace
//       the main flow's port writes, BIOS and DOS calls, far calls and vector
//       writes of LOADTRC.EXE equal the virtual PC's --trace operation for
//       operation (see compareTrace for what may differ)
//   compare_runs records BOCHS.out DIR
//       the records the Bochs check's DOS stand-in wrote on port E9h
//       (targets/dos/check/boot_floppy.S) into DIR/NAME.bin, and the screen
//       they describe, palette[display[i]], into DIR/screen.png; fails when
//       the stand-in reported a failure
//   compare_runs display DISPLAY.bin PICTURE.bin
//       display memory as the stand-in read it holds the picture byte for byte
//   compare_runs vectors VECTORS.bin
//       vectors 08h and 09h as the program left them equal what it found
//
// Each prints one line saying what it compared and exits 0 when it holds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/png_file/png_file.h"
#include "tests/support/media/media_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int width = 640, height = 480;
constexpr uint8_t firstCycled = 234, lastCycled = 249;

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A 640x480 PNG as 8-bit RGB.
bool readRgb(const std::string& path, Bytes& rgb) {
    media::RgbImage image;
    std::string error;
    if (!media::readPng(path, image, error) || image.width != width || image.height != height) return false;
    rgb = std::move(image.rgb);
    return true;
}

int fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    return 1;
}

int comparePicture(const char* dosboxPath, const char* virtualPath, const char* picturePath) {
    Bytes dosbox, virtualPc;
    if (!readRgb(dosboxPath, dosbox)) return fail(std::string("cannot read a 640x480 PNG from ") + dosboxPath);
    if (!readRgb(virtualPath, virtualPc)) return fail(std::string("cannot read a 640x480 PNG from ") + virtualPath);
    const Bytes picture = readFile(picturePath);
    if (picture.size() != size_t{width} * height) return fail(std::string("not a picture: ") + picturePath);
    long compared = 0, differing = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] >= firstCycled && picture[i] <= lastCycled) continue;
        ++compared;
        for (int c = 0; c < 3; ++c) {
            if ((dosbox[3 * i + c] >> 2) != (virtualPc[3 * i + c] >> 2)) {
                ++differing;
                break;
            }
        }
    }
    std::printf("%s picture: %ld of %ld pixels outside entries 234-249 differ\n", differing ? "FAIL" : "ok", differing,
                compared);
    return differing == 0 ? 0 : 1;
}

// SAVESTAT.BIN: status, keyboard head and tail, 32-byte buffer, mode, cursor,
// then 4000 bytes of text memory, then vectors 08h and 09h (SAVESTAT.COM's;
// the Bochs stand-in's exit record ends with the text).
constexpr size_t statusAt = 0, headAt = 1, tailAt = 3, modeAt = 37, textAt = 40;
constexpr size_t rowBytes = 160, rows = 25, scrolledRows = 2;
constexpr size_t vectorsAt = textAt + rows * rowBytes, savedBytes = vectorsAt + 8;

int compareText(const char* savedPath, const char* endScreenPath, const char* statusText) {
    const Bytes saved = readFile(savedPath);
    const Bytes endScreen = readFile(endScreenPath);
    if (saved.size() < vectorsAt) return fail(std::string("no saved state in ") + savedPath);
    if (endScreen.size() != rows * rowBytes) return fail(std::string("not an end screen: ") + endScreenPath);
    const int status = std::atoi(statusText);
    if (saved[statusAt] != status) return fail("exit status " + std::to_string(saved[statusAt]));
    if (saved[modeAt] != 3) return fail("video mode " + std::to_string(saved[modeAt]) + " after the run");
    int differingRows = 0;
    for (size_t r = scrolledRows; r < rows; ++r) {
        if (!std::equal(saved.begin() + textAt + r * rowBytes, saved.begin() + textAt + (r + 1) * rowBytes,
                        endScreen.begin() + (r - scrolledRows) * rowBytes)) {
            ++differingRows;
        }
    }
    // The buffer's pointers are offsets in segment 0x40, from 0x1E to 0x3E.
    const unsigned head = saved[headAt] | saved[headAt + 1] << 8, tail = saved[tailAt] | saved[tailAt + 1] << 8;
    std::vector<unsigned> keys;
    for (unsigned p = head; p != tail && keys.size() < 16; p = p + 2 >= 0x3E ? 0x1E : p + 2) {
        keys.push_back(saved[headAt + p - 0x1A] | saved[headAt + p - 0x1A + 1] << 8);
    }
    const bool onlyEscape = keys.size() == 1 && keys[0] == 0x011B;
    std::printf("%s end screen: status %d, %d of 23 rows differ; keyboard buffer holds %zu key(s)%s\n",
                differingRows == 0 && onlyEscape ? "ok" : "FAIL", status, differingRows, keys.size(),
                onlyEscape ? ", Escape" : "");
    return differingRows == 0 && onlyEscape ? 0 : 1;
}

int compareMessage(const char* dosboxPath, const char* virtualPath, const char* savedPath, int status) {
    const Bytes dosbox = readFile(dosboxPath), virtualPc = readFile(virtualPath), saved = readFile(savedPath);
    if (saved.empty()) return fail(std::string("no saved state in ") + savedPath);
    const bool same = !dosbox.empty() && dosbox == virtualPc;
    const bool ok = same && saved[statusAt] == status;
    std::printf("%s %s: %zu bytes in the emulator, %zu expected, %s; exit status %d\n", ok ? "ok" : "FAIL",
                status == 1 ? "no-card message" : "message", dosbox.size(), virtualPc.size(),
                same ? "identical" : "different", saved[statusAt]);
    return ok ? 0 : 1;
}

// A 16-bit PCM WAV's loudness in windows of `windowMs`: the RMS of all channels.
bool envelope(const std::string& path, std::vector<double>& out, unsigned windowMs = 10) {
    media::Wav wav;
    std::string error;
    if (!media::readWav(path, wav, error)) return false;
    const size_t channels = wav.channels, frames = wav.samples.size() / channels;
    const size_t window = size_t{wav.rateHz} * windowMs / 1000;
    for (size_t start = 0; start + window <= frames; start += window) {
        double sum = 0;
        for (size_t i = start * channels; i < (start + window) * channels; ++i) {
            const double v = wav.samples[i];
            sum += v * v;
        }
        out.push_back(std::sqrt(sum / (window * channels)));
    }
    return true;
}

// Pearson correlation of a with b shifted by lag windows, over their overlap;
// 0 when they overlap by fewer than `minimumOverlap` windows.
double correlation(const std::vector<double>& a, const std::vector<double>& b, long lag, long minimumOverlap) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    long n = 0;
    for (long i = 0; i < static_cast<long>(a.size()); ++i) {
        const long j = i + lag;
        if (j < 0 || j >= static_cast<long>(b.size())) continue;
        sa += a[i];
        sb += b[j];
        saa += a[i] * a[i];
        sbb += b[j] * b[j];
        sab += a[i] * b[j];
        ++n;
    }
    if (n < minimumOverlap) return 0;
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va <= 0 || vb <= 0 ? 0 : cov / std::sqrt(va * vb);
}

// `a` on a time scale `stretch` times as long, by linear interpolation.
std::vector<double> stretched(const std::vector<double>& a, double stretch) {
    std::vector<double> out;
    for (size_t k = 0;; ++k) {
        const double x = k / stretch;
        const size_t i = static_cast<size_t>(x);
        if (i + 1 >= a.size()) break;
        out.push_back(a[i] + (a[i + 1] - a[i]) * (x - i));
    }
    return out;
}

struct Match {
    double correlation = -1;
    long lag = 0;
    double stretch = 1;
};

// The best correlation over every lag and every stretch of `a` up to
// `maxStretch` either way, in steps of 0.25%; a match must overlap by 1 s
// (`minimumOverlap` windows) and by half the shorter envelope.
Match bestMatch(const std::vector<double>& a, const std::vector<double>& b, double maxStretch, long minimumOverlap) {
    Match best;
    const int steps = static_cast<int>(maxStretch / 0.0025 + 0.5);
    for (int step = -steps; step <= steps; ++step) {
        const double stretch = 1 + step * 0.0025;
        const std::vector<double> s = step == 0 ? a : stretched(a, stretch);
        const long overlap = std::max(minimumOverlap, static_cast<long>(std::min(s.size(), b.size()) / 2));
        for (long lag = -static_cast<long>(s.size()); lag < static_cast<long>(b.size()); ++lag) {
            const double c = correlation(s, b, lag, overlap);
            if (c > best.correlation) best = Match{c, lag, stretch};
        }
    }
    return best;
}

int compareMusic(const char* dosboxPath, const char* virtualPath, const char* thresholdText, unsigned windowMs,
                 double maxStretch) {
    std::vector<double> dosbox, virtualPc;
    const long second = static_cast<long>(1000 / windowMs);
    if (!envelope(dosboxPath, dosbox, windowMs) || static_cast<long>(dosbox.size()) < 3 * second)
        return fail(std::string("no usable WAV ") + dosboxPath);
    if (!envelope(virtualPath, virtualPc, windowMs)) return fail(std::string("no usable WAV ") + virtualPath);
    // DOSBox's capture starts and ends when the check presses its key: drop
    // the first and last half second, which may hold the start of the run.
    dosbox.erase(dosbox.begin(), dosbox.begin() + second / 2);
    dosbox.resize(dosbox.size() - second / 2);
    const double threshold = std::atof(thresholdText);
    const Match best = bestMatch(dosbox, virtualPc, maxStretch, second);
    std::vector<double> reversed(virtualPc.rbegin(), virtualPc.rend());
    const double wrong = bestMatch(dosbox, reversed, maxStretch, second).correlation;
    const std::vector<double> silence(virtualPc.size(), 0.0);
    const double silent = bestMatch(dosbox, silence, maxStretch, second).correlation;
    const bool ok = best.correlation >= threshold && wrong < threshold && silent < threshold;
    std::string scale;
    if (maxStretch > 0) {
        char text[64];
        std::snprintf(text, sizeof text, ", time scale %+.2f%%", (best.stretch - 1) * 100);
        scale = text;
    }
    std::printf("%s music: envelope correlation %.3f at %.2f s%s, %u ms windows (threshold %.2f); reversed song "
                "%.3f, silence %.3f\n",
                ok ? "ok" : "FAIL", best.correlation, best.lag * windowMs / 1000.0, scale.c_str(), windowMs, threshold,
                wrong, silent);
    return ok ? 0 : 1;
}

int checkSilence(const char* dosboxPath) {
    std::vector<double> dosbox;
    if (!envelope(dosboxPath, dosbox) || dosbox.size() < 100) return fail(std::string("no usable WAV ") + dosboxPath);
    const double loudest = *std::max_element(dosbox.begin(), dosbox.end());
    // The song's envelope peaks in the thousands; DOSBox's mixer adds nothing
    // when no device plays.
    const bool silent = loudest < 30;
    std::printf("%s silence: the loudest 10 ms of %.1f s has RMS %.1f\n", silent ? "ok" : "FAIL", dosbox.size() / 100.0,
                loudest);
    return silent ? 0 : 1;
}

// --- Traces ----------------------------------------------------------------
// One operation of the main flow, as the virtual PC's trace writes it but
// without its time.
using Ops = std::vector<std::string>;

std::string hex(unsigned v, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, v);
    return text;
}

std::string registersText(unsigned ax, unsigned bx, unsigned cx, unsigned dx) {
    return "ax=" + hex(ax, 4) + " bx=" + hex(bx, 4) + " cx=" + hex(cx, 4) + " dx=" + hex(dx, 4);
}

// A segment probe of the in-program trace: FS before an interrupt and after it.
struct SegmentProbe {
    unsigned mark, found;
};

bool readDosTrace(const std::string& path, Ops& ops, std::vector<SegmentProbe>& probes) {
    const Bytes f = readFile(path);
    if (f.empty()) return false;
    auto w = [&](size_t at) { return unsigned{f[at]} | unsigned{f[at + 1]} << 8; };
    size_t at = 0;
    while (at < f.size()) {
        const uint8_t kind = f[at];
        if (kind == 'o' && at + 4 <= f.size()) {
            ops.push_back("out " + hex(w(at + 1), 3) + " <- " + hex(f[at + 3], 2));
            at += 4;
        } else if (kind == 'w' && at + 5 <= f.size()) {
            ops.push_back("outw " + hex(w(at + 1), 3) + " <- " + hex(w(at + 3), 4));
            at += 5;
        } else if (kind == 'i' && at + 10 <= f.size()) {
            ops.push_back("int" + hex(f[at + 1], 2) + " " + registersText(w(at + 2), w(at + 4), w(at + 6), w(at + 8)));
            at += 10;
        } else if (kind == 'c' && at + 13 <= f.size()) {
            ops.push_back("call " + hex(w(at + 3), 4) + ":" + hex(w(at + 1), 4) + " " +
                          registersText(w(at + 5), w(at + 7), w(at + 9), w(at + 11)));
            at += 13;
        } else if (kind == 'v' && at + 6 <= f.size()) {
            ops.push_back("vec " + hex(f[at + 1], 2) + " <- " + hex(w(at + 4), 4) + ":" + hex(w(at + 2), 4));
            at += 6;
        } else if (kind == 's' && at + 5 <= f.size()) {
            probes.push_back({w(at + 1), w(at + 3)});
            at += 5;
        } else {
            return false;  // 'x': the trace overflowed; anything else: cut short
        }
    }
    return true;
}

// The virtual PC's trace: reads and everything between an "irq" line and its
// "iret" are left out, as the in-program trace leaves them out.
bool readVirtualTrace(const std::string& path, Ops& ops) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string op = line.substr(space + 1);
        if (op.rfind("irq ", 0) == 0) {
            ++depth;
        } else if (op == "iret") {
            if (depth > 0) --depth;
        } else if (depth == 0 && op.rfind("in ", 0) != 0) {
            ops.push_back(op);
        }
    }
    return !ops.empty();
}

// What the two programs' layouts make different: the far addresses of the
// program's own objects and handlers (the DOS block's segment is named
// "block"), and of the BIOS's handlers.
void normalise(Ops& ops) {
    std::string block;
    for (const std::string& op : ops) {
        if (op.rfind("call ", 0) == 0) {
            block = op.substr(5, 4);
            break;
        }
    }
    for (std::string& op : ops) {
        std::istringstream words(op);
        std::string kind;
        words >> kind;
        if (kind == "call") {
            std::string target, ax, bx, cx, dx;
            words >> target >> ax >> bx >> cx >> dx;
            if (target.substr(0, 4) == block) target = "block" + target.substr(4);
            // Functions 1, 2, 6 and 11 take a far address in DX:AX.
            if (bx == "bx=0001" || bx == "bx=0002" || bx == "bx=0006" || bx == "bx=000b") {
                ax = "ax=*";
                dx = "dx=*";
            }
            op = "call " + target + " " + ax + " " + bx + " " + cx + " " + dx;
        } else if (kind == "vec") {
            const std::string target = op.substr(10);
            op = op.substr(0, 10) + (target.substr(0, 4) == block ? "block" + target.substr(4) : "*");
        } else if (op.rfind("int10 ax=1012", 0) == 0 || op.rfind("int21 ax=09", 0) == 0) {
            op = op.substr(0, op.size() - 4) + "*";  // DX: the offset of the table or text
        }
    }
}

void maskCycledDacValues(Ops& ops, size_t from) {
    unsigned entry = 0, component = 0;
    for (size_t i = from; i < ops.size(); ++i) {
        if (ops[i].rfind("out 3c8 <- ", 0) == 0) {
            entry = std::stoul(ops[i].substr(11), nullptr, 16);
            component = 0;
        } else if (ops[i].rfind("out 3c9 <- ", 0) == 0) {
            if (entry >= firstCycled && entry <= lastCycled) ops[i] = "out 3c9 <- (cycled)";
            if (++component == 3) {
                component = 0;
                ++entry;
            }
        }
    }
}

// The main flow in three parts: up to the show loop's first keyboard peek,
// the loop, and from its last peek on. The loop runs as often as the pace of
// each machine allows, so only as many of its operations as both ran are
// compared. After the loop the palette is faded from wherever the cycling
// stood and the driver silences voices wherever the song stood: there the
// values of the cycled DAC entries are not compared, and each run of FM chip
// writes only as a run.
int compareTrace(const char* dosPath, const char* virtualPath) {
    Ops dos, virtualPc;
    std::vector<SegmentProbe> probes;
    if (!readDosTrace(dosPath, dos, probes))
        return fail(std::string("the in-program trace is missing, cut short or overflowed: ") + dosPath);
    for (const SegmentProbe& p : probes) {
        if (p.found != p.mark)
            return fail("trace: FS was " + hex(p.mark, 4) + " before an interrupt and " + hex(p.found, 4) +
                        " after it: a thunk does not restore FS");
    }
    if (!readVirtualTrace(virtualPath, virtualPc)) return fail(std::string("no virtual PC trace in ") + virtualPath);
    normalise(dos);
    normalise(virtualPc);
    auto firstPeek = [](const Ops& ops) {
        return static_cast<size_t>(
            std::find_if(ops.begin(), ops.end(), [](const std::string& o) { return o.rfind("int16", 0) == 0; }) -
            ops.begin());
    };
    auto lastPeek = [](const Ops& ops) {
        auto it = std::find_if(ops.rbegin(), ops.rend(), [](const std::string& o) { return o.rfind("int16", 0) == 0; });
        return static_cast<size_t>(ops.rend() - it);
    };
    const size_t dosStart = firstPeek(dos), dosEnd = lastPeek(dos);
    const size_t vStart = firstPeek(virtualPc), vEnd = lastPeek(virtualPc);
    if (dosStart >= dos.size() || vStart >= virtualPc.size()) return fail("trace: no show loop in one of the traces");
    for (Ops* ops : {&dos, &virtualPc}) {
        const size_t end = ops == &dos ? dosEnd : vEnd;
        maskCycledDacValues(*ops, end);
        // How many FM registers the driver rewrites to silence its voices
        // depends on which notes sound at that moment: each run of FM chip
        // writes counts as one operation.
        auto isFm = [](const std::string& op) {
            return op.rfind("out 228 ", 0) == 0 || op.rfind("out 229 ", 0) == 0 || op.rfind("out 388 ", 0) == 0 ||
                   op.rfind("out 389 ", 0) == 0;
        };
        Ops after;
        for (size_t i = end; i < ops->size(); ++i) {
            if (!isFm((*ops)[i])) {
                after.push_back((*ops)[i]);
            } else if (after.empty() || after.back() != "out fm (as the song stood)") {
                after.push_back("out fm (as the song stood)");
            }
        }
        ops->resize(end);
        ops->insert(ops->end(), after.begin(), after.end());
    }
    auto firstDifference = [](const Ops& a, size_t aFrom, size_t aTo, const Ops& b, size_t bFrom, size_t bTo,
                              bool prefixOnly) -> long {
        const size_t n = std::min(aTo - aFrom, bTo - bFrom);
        for (size_t i = 0; i < n; ++i) {
            if (a[aFrom + i] != b[bFrom + i]) return static_cast<long>(i);
        }
        if (!prefixOnly && aTo - aFrom != bTo - bFrom) return static_cast<long>(n);
        return -1;
    };
    // A song that ends restarts at whatever loop pass the wall clock gives:
    // the loop is compared up to the first restart (a far call to the driver).
    auto loopEnd = [](const Ops& ops, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (ops[i].rfind("call ", 0) == 0) return i;
        }
        return to;
    };
    struct Part {
        const char* name;
        size_t dosFrom, dosTo, vFrom, vTo;
        bool prefixOnly;
    };
    const Part parts[] = {
        {"set-up and reveal", 0, dosStart, 0, vStart, false},
        {"show loop", dosStart, loopEnd(dos, dosStart, dosEnd), vStart, loopEnd(virtualPc, vStart, vEnd), true},
        {"fade, text mode and slide", dosEnd, dos.size(), vEnd, virtualPc.size(), false}};
    size_t compared = 0;
    for (const Part& p : parts) {
        const long at = firstDifference(dos, p.dosFrom, p.dosTo, virtualPc, p.vFrom, p.vTo, p.prefixOnly);
        if (at >= 0) {
            auto show = [](const Ops& ops, size_t i, size_t to) { return i < to ? ops[i] : std::string("(end)"); };
            std::printf(
                "FAIL trace: %s differs at operation %ld: DOSBox \"%s\", virtual PC \"%s\" (%zu and %zu operations)\n",
                p.name, at, show(dos, p.dosFrom + at, p.dosTo).c_str(), show(virtualPc, p.vFrom + at, p.vTo).c_str(),
                p.dosTo - p.dosFrom, p.vTo - p.vFrom);
            return 1;
        }
        compared += p.prefixOnly ? std::min(p.dosTo - p.dosFrom, p.vTo - p.vFrom) : p.dosTo - p.dosFrom;
    }
    std::printf("ok trace: %zu operations equal (%zu before the show loop, %zu after it; the loop ran %zu and %zu); "
                "FS kept across %zu interrupts waited for%s\n",
                compared, dosStart, dos.size() - dosEnd, dosEnd - dosStart, vEnd - vStart, probes.size(),
                probes.empty() ? " (the timer was not the driver's)" : "");
    return 0;
}

// --- The Bochs check's records --------------------------------------------
constexpr char recordMark[] = "\n@@LOADER-E9 ";

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

int splitRecords(const char* outputPath, const char* directory) {
    const Bytes out = readFile(outputPath);
    const std::string text(out.begin(), out.end());
    std::map<std::string, Bytes> records;
    size_t at = 0;
    while ((at = text.find(recordMark, at)) != std::string::npos) {
        const size_t nameAt = at + sizeof recordMark - 1;
        const size_t lineEnd = text.find('\n', nameAt);
        const size_t space = text.find(' ', nameAt);
        if (lineEnd == std::string::npos || space == std::string::npos || space > lineEnd) break;
        const std::string name = text.substr(nameAt, space - nameAt);
        const size_t length = std::strtoul(text.c_str() + space + 1, nullptr, 10);
        const size_t dataAt = lineEnd + 1;
        if (dataAt + length > out.size()) return fail("records: " + name + " is cut short");
        Bytes& record = records[name];
        record.insert(record.end(), out.begin() + dataAt, out.begin() + dataAt + length);
        at = dataAt + length;
    }
    if (records.empty()) return fail(std::string("records: the stand-in wrote none into ") + outputPath);
    std::string names;
    for (const auto& [name, data] : records) {
        if (!writeFile(std::string(directory) + "/" + name + ".bin", data.data(), data.size()))
            return fail("records: cannot write " + name + ".bin");
        names += (names.empty() ? "" : ", ") + name;
    }
    if (records.count("failure")) {
        const Bytes& why = records["failure"];
        return fail("the stand-in stopped: " + std::string(why.begin(), why.end()));
    }
    const auto display = records.find("display"), palette = records.find("palette");
    if (display != records.end() && palette != records.end()) {
        if (display->second.size() != size_t{width} * height || palette->second.size() != 768)
            return fail("records: display or palette of the wrong size");
        const std::string png = std::string(directory) + "/screen.png";
        std::FILE* file = std::fopen(png.c_str(), "wb");
        const bool written = file != nullptr && png_file::writeIndexedDac(file, width, height, display->second.data(),
                                                                          palette->second.data(), 256);
        if (file == nullptr || std::fclose(file) != 0 || !written) return fail("records: cannot write " + png);
    }
    std::printf("ok records: %s\n", names.c_str());
    return 0;
}

int compareDisplay(const char* displayPath, const char* picturePath) {
    const Bytes display = readFile(displayPath), picture = readFile(picturePath);
    if (picture.size() != size_t{width} * height) return fail(std::string("not a picture: ") + picturePath);
    if (display.size() != picture.size()) return fail(std::string("no display memory in ") + displayPath);
    long differing = 0, firstRow = -1;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (display[i] == picture[i]) continue;
        if (differing++ == 0) firstRow = static_cast<long>(i / width);
    }
    if (differing == 0) {
        std::printf("ok display memory: the picture's %zu bytes exactly\n", picture.size());
        return 0;
    }
    std::printf("FAIL display memory: %ld of %zu bytes differ from the picture, the first in row %ld\n", differing,
                picture.size(), firstRow);
    return 1;
}

// VECTORS.bin: vector 08h before and after the program, then 09h, 4 bytes each (offset, segment).
int compareVectors(const Bytes& v, const std::string& path) {
    if (v.size() != 16) return fail("no vectors in " + path);
    auto far = [&](size_t at) { return hex(v[at + 3] << 8 | v[at + 2], 4) + ":" + hex(v[at + 1] << 8 | v[at], 4); };
    const bool same08 = std::equal(v.begin(), v.begin() + 4, v.begin() + 4);
    const bool same09 = std::equal(v.begin() + 8, v.begin() + 12, v.begin() + 12);
    std::printf("%s vectors: 08h %s%s%s, 09h %s%s%s\n", same08 && same09 ? "ok" : "FAIL", far(0).c_str(),
                same08 ? " restored" : " left as ", same08 ? "" : far(4).c_str(), far(8).c_str(),
                same09 ? " restored" : " left as ", same09 ? "" : far(12).c_str());
    return same08 && same09 ? 0 : 1;
}

int compareVectors(const char* path) { return compareVectors(readFile(path), path); }

// The vectors as SAVESTAT.COM saved them before the program and after it.
int compareSavedVectors(const char* beforePath, const char* afterPath) {
    const Bytes before = readFile(beforePath), after = readFile(afterPath);
    if (before.size() != savedBytes) return fail(std::string("no saved state in ") + beforePath);
    if (after.size() != savedBytes) return fail(std::string("no saved state in ") + afterPath);
    Bytes v;
    for (size_t vector = 0; vector < 2; ++vector) {
        for (const Bytes* b : {&before, &after})
            v.insert(v.end(), b->begin() + static_cast<long>(vectorsAt + 4 * vector),
                     b->begin() + static_cast<long>(vectorsAt + 4 * vector + 4));
    }
    return compareVectors(v, std::string(beforePath) + " and " + afterPath);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "picture" && argc == 5) return comparePicture(argv[2], argv[3], argv[4]);
    if (what == "text" && argc == 5) return compareText(argv[2], argv[3], argv[4]);
    if (what == "message" && (argc == 5 || argc == 6))
        return compareMessage(argv[2], argv[3], argv[4], argc == 6 ? std::atoi(argv[5]) : 1);
    if (what == "music" && argc >= 5 && argc <= 7) {
        const long windowMs = argc >= 6 ? std::atol(argv[5]) : 10;
        if (windowMs < 1 || windowMs > 1000) return fail("music: a window of 1 to 1000 ms");
        return compareMusic(argv[2], argv[3], argv[4], static_cast<unsigned>(windowMs),
                            argc == 7 ? std::atof(argv[6]) / 100 : 0);
    }
    if (what == "vectors" && argc == 4) return compareSavedVectors(argv[2], argv[3]);
    if (what == "silence" && argc == 3) return checkSilence(argv[2]);
    if (what == "trace" && argc == 4) return compareTrace(argv[2], argv[3]);
    if (what == "records" && argc == 4) return splitRecords(argv[2], argv[3]);
    if (what == "display" && argc == 4) return compareDisplay(argv[2], argv[3]);
    if (what == "vectors" && argc == 3) return compareVectors(argv[2]);
    std::fprintf(stderr,
                 "usage: compare_runs picture DOSBOX.png VIRTUAL.png PICTURE.bin\n"
                 "       compare_runs text SAVESTAT.BIN END_SCREEN.bin STATUS\n"
                 "       compare_runs message DOSBOX.txt VIRTUAL.txt SAVESTAT.BIN [STATUS]\n"
                 "       compare_runs music DOSBOX.wav VIRTUAL.wav THRESHOLD [WINDOW_MS [STRETCH_%%]]\n"
                 "       compare_runs vectors BEFORE.BIN SAVESTAT.BIN\n"
                 "       compare_runs silence DOSBOX.wav\n"
                 "       compare_runs trace TRACE.BIN VIRTUAL.trace\n"
                 "       compare_runs records BOCHS.out DIR\n"
                 "       compare_runs display DISPLAY.bin PICTURE.bin\n"
                 "       compare_runs vectors VECTORS.bin\n");
    return 2;
}
