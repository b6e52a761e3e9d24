// SPDX-License-Identifier: MIT
#include "host/tools/make_song/chords.h"

#include <sstream>

namespace song {

namespace {

// Tokens of a one-bar pattern, exactly one per sixteenth.
std::vector<std::string> barTokens(const std::string& pattern) {
    // Any run of blanks separates tokens, so patterns can be spaced for reading. The number of
    // tokens is not checked here.
    std::istringstream in(pattern);
    std::vector<std::string> tokens;
    std::string t;
    while (in >> t) tokens.push_back(t);
    return tokens;
}

// Gives one chord per bar. An empty symbol repeats the chord before it, and so does one that
// parseChord rejects, because that leaves current untouched.
std::vector<Chord> resolve(const Progression& chords) {
    std::vector<Chord> out;
    Chord current;
    for (const std::string& symbol : chords) {
        if (!symbol.empty()) parseChord(symbol, current);
        out.push_back(current);
    }
    return out;
}

std::string pitchName(int pitch) {
    // Middle C, 60, becomes C4 and 33 becomes A1. The pitch must not be negative.
    static const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[pitch % 12]) + std::to_string(pitch / 12 - 1);
}

// Turns a bar pattern of symbolic tokens into a tracker line.
template <typename PitchOf>
std::string realise(const std::vector<std::string>& tokens, PitchOf pitchOf) {
    std::string line;
    for (const std::string& t : tokens) {
        // Dots, dashes and tokens for which pitchOf gives a negative number pass through
        // unchanged. With a bass root of 33, "R . 5" becomes "A1 . E2".
        int p = (t == "." || t == "-") ? -1 : pitchOf(t);
        line += (p < 0 ? t : pitchName(p)) + " ";
    }
    return line;
}

}  // namespace

// Accepts a letter, then an optional # or b, m and 7, in that order and with nothing after them.
// The chord is written only once the whole symbol has matched. F#m7 gives root 6 and tones 0, 3,
// 7, 10.
bool parseChord(const std::string& symbol, Chord& chord) {
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};
    if (symbol.empty() || symbol[0] < 'A' || symbol[0] > 'G') return false;
    size_t i = 1;
    int root = semitone[symbol[0] - 'A'];
    // A flat adds 11 instead of taking 1 away, so the root never turns negative: Cb becomes 11,
    // which is B.
    if (i < symbol.size() && symbol[i] == '#') root += 1, ++i;
    else if (i < symbol.size() && symbol[i] == 'b') root += 11, ++i;
    bool minor = i < symbol.size() && symbol[i] == 'm';
    if (minor) ++i;
    bool seventh = i < symbol.size() && symbol[i] == '7';
    if (seventh) ++i;
    if (i != symbol.size()) return false;
    chord.root = root % 12;
    chord.tones[0] = 0;
    chord.tones[1] = minor ? 3 : 4;
    chord.tones[2] = 7;
    // Set for every chord, but toneCount keeps it out of use without a seventh.
    chord.tones[3] = 10;
    chord.toneCount = seventh ? 4 : 3;
    return true;
}

// Returns the k-th chord tone counted upwards from floor, going on into higher octaves. C major
// over 55 lies at 55, 60, 64, so k = 3 gives 67. k must not be negative.
int chordPitch(const Chord& chord, int k, int floor) {
    // lowest placement of the chord: its lowest tone at or above floor
    int base = floor;
    int best = -1;
    for (int n = 0; n < chord.toneCount; ++n) {
        int p = chord.root + chord.tones[n];
        while (p < floor) p += 12;
        while (p - 12 >= floor) p -= 12;
        if (best < 0 || p < best) best = p;
    }
    base = best;
    // tones in upward order from base
    int pitches[4];
    // Every tone now falls within one octave from base, in whatever inversion that gives, so the
    // tones need sorting before k can pick one.
    int count = 0;
    for (int n = 0; n < chord.toneCount; ++n) {
        int p = chord.root + chord.tones[n];
        while (p < base) p += 12;
        while (p - 12 >= base) p -= 12;
        pitches[count++] = p;
    }
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
            if (pitches[b] < pitches[a]) std::swap(pitches[a], pitches[b]);
    return pitches[k % count] + 12 * (k / count);
}

void bassPart(Score& score, int channel, int bar, const Progression& chords, const std::string& pattern, int velocity) {
    std::vector<std::string> tokens = barTokens(pattern);
    std::vector<Chord> resolved = resolve(chords);
    for (size_t b = 0; b < resolved.size(); ++b) {
        const Chord& c = resolved[b];
        // Adding 12 before taking 9 away keeps the remainder positive: C gives 33 + 3 = 36.
        int root = 33 + (c.root + 12 - 9) % 12;  // A1 .. G#2
        std::string line = realise(tokens, [&](const std::string& t) {
            if (t == "R") return root;
            if (t == "O") return root + 12;
            if (t == "5") return root + 7;
            return -1;
        });
        score.line(channel, (bar + static_cast<int>(b)) * stepsPerBar, line, velocity);
    }
}

void arpPart(Score& score, int channel, int bar, const Progression& chords, const std::string& pattern, int floor,
             int velocity) {
    std::vector<std::string> tokens = barTokens(pattern);
    std::vector<Chord> resolved = resolve(chords);
    for (size_t b = 0; b < resolved.size(); ++b) {
        const Chord& c = resolved[b];
        std::string line = realise(tokens, [&](const std::string& t) {
            // A digit is the k of chordPitch, so 3 on a triad is its lowest tone an octave up.
            return (t[0] >= '0' && t[0] <= '9') ? chordPitch(c, t[0] - '0', floor) : -1;
        });
        score.line(channel, (bar + static_cast<int>(b)) * stepsPerBar, line, velocity);
    }
}

// Holds a chord through the empty symbols after it as one long note, where the bass and arpeggio
// play their pattern anew in each bar. "Am", "", "F" gives two bars of Am and one of F.
void padPart(Score& score, const int (&channels)[3], int bar, const Progression& chords, int velocity) {
    size_t b = 0;
    while (b < chords.size()) {
        size_t end = b + 1;
        while (end < chords.size() && chords[end].empty()) ++end;
        Chord c;
        parseChord(chords[b], c);
        // One tone per channel, from the lowest up. A four-tone chord loses its highest: C7 sounds
        // 55, 58, 60 without 64.
        for (int v = 0; v < 3; ++v) {
            int pitch = chordPitch(c, v, 55);  // around G3 .. G4
            score.note(channels[v], (bar + static_cast<int>(b)) * stepsPerBar, static_cast<int>(end - b) * stepsPerBar,
                       pitch, velocity);
        }
        b = end;
    }
}

}  // namespace song
