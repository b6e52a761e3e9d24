// SPDX-License-Identifier: MIT
// Compares what LOADER.EXE left in DOSBox with what the loader shows on the
// virtual PC, on everything that does not depend on DOSBox's wall-clock pace:
//
//   compare_runs picture DOSBOX.png VIRTUAL.png PICTURE.bin
//       every pixel whose picture index is outside the cycled entries 234-249
//       has the same colour (6 bits a channel, as the DAC holds it)
//   compare_runs text SAVESTAT.BIN END_SCREEN.bin STATUS
//       the program ended with STATUS, in text mode 3, the text screen holds
//       the end screen (scrolled up two rows by DOS's prompt and the next
//       command), and the BIOS keyboard buffer holds exactly one key: Escape
//   compare_runs message DOSBOX.txt VIRTUAL.txt SAVESTAT.BIN
//       the no-card message byte for byte, and exit status 1
//   compare_runs music DOSBOX.wav VIRTUAL.wav THRESHOLD
//       the loudness envelopes (10 ms) correlate at least THRESHOLD at the
//       best lag; the reversed envelope and silence must stay below it
//   compare_runs silence DOSBOX.wav
//       no 10 ms window of the capture is louder than a whisper
//   compare_runs trace TRACE.BIN VIRTUAL.trace
//       the main flow's port writes, BIOS and DOS calls, far calls and vector
//       writes of LOADTRC.EXE equal the virtual PC's --trace operation for
//       operation (see compareTrace for what may differ)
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
// then 4000 bytes of text memory.
constexpr size_t statusAt = 0, headAt = 1, tailAt = 3, modeAt = 37, textAt = 40;
constexpr size_t rowBytes = 160, rows = 25, scrolledRows = 2;

int compareText(const char* savedPath, const char* endScreenPath, const char* statusText) {
    const Bytes saved = readFile(savedPath);
    const Bytes endScreen = readFile(endScreenPath);
    if (saved.size() != textAt + rows * rowBytes) return fail(std::string("no saved state in ") + savedPath);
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

int compareMessage(const char* dosboxPath, const char* virtualPath, const char* savedPath) {
    const Bytes dosbox = readFile(dosboxPath), virtualPc = readFile(virtualPath), saved = readFile(savedPath);
    if (saved.empty()) return fail(std::string("no saved state in ") + savedPath);
    const bool same = !dosbox.empty() && dosbox == virtualPc;
    std::printf("%s no-card message: %zu bytes in DOSBox, %zu on the virtual PC, %s; exit status %d\n",
                same && saved[statusAt] == 1 ? "ok" : "FAIL", dosbox.size(), virtualPc.size(),
                same ? "identical" : "different", saved[statusAt]);
    return same && saved[statusAt] == 1 ? 0 : 1;
}

// A 16-bit PCM WAV's loudness in 10 ms windows: the RMS of all channels.
bool envelope(const std::string& path, std::vector<double>& out) {
    media::Wav wav;
    std::string error;
    if (!media::readWav(path, wav, error)) return false;
    const size_t channels = wav.channels, frames = wav.samples.size() / channels;
    const size_t window = wav.rateHz / 100;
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

// Pearson correlation of a with b shifted by lag windows, over their overlap.
double correlation(const std::vector<double>& a, const std::vector<double>& b, long lag) {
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
    if (n < 100) return 0;
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va <= 0 || vb <= 0 ? 0 : cov / std::sqrt(va * vb);
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, long* bestLag = nullptr) {
    double best = -1;
    for (long lag = -static_cast<long>(a.size()); lag < static_cast<long>(b.size()); ++lag) {
        const double c = correlation(a, b, lag);
        if (c > best) {
            best = c;
            if (bestLag) *bestLag = lag;
        }
    }
    return best;
}

int compareMusic(const char* dosboxPath, const char* virtualPath, const char* thresholdText) {
    std::vector<double> dosbox, virtualPc;
    if (!envelope(dosboxPath, dosbox) || dosbox.size() < 300) return fail(std::string("no usable WAV ") + dosboxPath);
    if (!envelope(virtualPath, virtualPc)) return fail(std::string("no usable WAV ") + virtualPath);
    // DOSBox's capture starts and ends when the check presses its key: drop
    // the first and last half second, which may hold the start of the run.
    dosbox.erase(dosbox.begin(), dosbox.begin() + 50);
    dosbox.resize(dosbox.size() - 50);
    const double threshold = std::atof(thresholdText);
    long lag = 0;
    const double best = bestCorrelation(dosbox, virtualPc, &lag);
    std::vector<double> reversed(virtualPc.rbegin(), virtualPc.rend());
    const double wrong = bestCorrelation(dosbox, reversed);
    const std::vector<double> silence(virtualPc.size(), 0.0);
    const double silent = bestCorrelation(dosbox, silence);
    const bool ok = best >= threshold && wrong < threshold && silent < threshold;
    std::printf("%s music: envelope correlation %.3f at %.2f s (threshold %.2f); reversed song %.3f, silence %.3f\n",
                ok ? "ok" : "FAIL", best, lag / 100.0, threshold, wrong, silent);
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

bool readDosTrace(const std::string& path, Ops& ops) {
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
    if (!readDosTrace(dosPath, dos))
        return fail(std::string("the in-program trace is missing, cut short or overflowed: ") + dosPath);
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
    std::printf("ok trace: %zu operations equal (%zu before the show loop, %zu after it; the loop ran %zu and %zu)\n",
                compared, dosStart, dos.size() - dosEnd, dosEnd - dosStart, vEnd - vStart);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "picture" && argc == 5) return comparePicture(argv[2], argv[3], argv[4]);
    if (what == "text" && argc == 5) return compareText(argv[2], argv[3], argv[4]);
    if (what == "message" && argc == 5) return compareMessage(argv[2], argv[3], argv[4]);
    if (what == "music" && argc == 5) return compareMusic(argv[2], argv[3], argv[4]);
    if (what == "silence" && argc == 3) return checkSilence(argv[2]);
    if (what == "trace" && argc == 4) return compareTrace(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: compare_runs picture DOSBOX.png VIRTUAL.png PICTURE.bin\n"
                 "       compare_runs text SAVESTAT.BIN END_SCREEN.bin STATUS\n"
                 "       compare_runs message DOSBOX.txt VIRTUAL.txt SAVESTAT.BIN\n"
                 "       compare_runs music DOSBOX.wav VIRTUAL.wav THRESHOLD\n"
                 "       compare_runs silence DOSBOX.wav\n"
                 "       compare_runs trace TRACE.BIN VIRTUAL.trace\n");
    return 2;
}
