// SPDX-License-Identifier: MIT
#include "host/tools/make_song/score.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace song {

uint32_t tickOfStep(int step) { return static_cast<uint32_t>((static_cast<int64_t>(step) * ticksPerQuarter + 2) / 4); }

int parsePitch(const std::string& name) {
    static const int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int pitch = semitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++pitch;
        ++i;
    } else if (name[i] == 'b') {
        --pitch;
        ++i;
    }
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
    int octave = name[i] - '0';
    int midi = (octave + 1) * 12 + pitch;
    return midi >= 0 && midi <= 127 ? midi : -1;
}

void Score::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

void Score::add(uint32_t tick, EventKind kind, int channel, int data1, int data2) {
    if (channel < 0 || channel > 15 || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127) {
        fail("event value out of range on channel " + std::to_string(channel));
        return;
    }
    events_.push_back({tick, kind, static_cast<uint8_t>(channel), static_cast<uint8_t>(data1),
                       static_cast<uint8_t>(data2), static_cast<uint32_t>(events_.size())});
}

void Score::controller(int channel, int step, int number, int value) {
    add(tickOfStep(step), EventKind::controller, channel, number, value);
}

void Score::program(int channel, int step, int instrument) {
    add(tickOfStep(step), EventKind::program, channel, instrument, 0);
}

void Score::note(int channel, int step, int length, int pitch, int velocity) {
    if (length <= 0 || velocity <= 0) {
        fail("empty note on channel " + std::to_string(channel));
        return;
    }
    uint32_t on = tickOfStep(step);
    uint32_t off = tickOfStep(step + length);
    if (channel < 0 || channel > 15 || on < channelFreeAt_[channel]) {
        fail("overlapping notes on channel " + std::to_string(channel) + " at step " + std::to_string(step));
        return;
    }
    channelFreeAt_[channel] = off;
    add(on, EventKind::noteOn, channel, pitch, velocity);
    add(off, EventKind::noteOff, channel, pitch, 0);
    lastStep_ = std::max(lastStep_, step + length);
}

int Score::line(int channel, int step, const std::string& tokens, int velocity, int transpose) {
    std::istringstream in(tokens);
    std::string token;
    int position = step;
    int pitch = -1;
    int start = 0;
    auto finish = [&](int end) {
        if (pitch >= 0) note(channel, start, end - start, pitch, velocity);
        pitch = -1;
    };
    while (in >> token) {
        if (token == ".") {
            // hold
        } else if (token == "-") {
            finish(position);
        } else {
            int p = parsePitch(token);
            if (p < 0) {
                fail("bad note '" + token + "' on channel " + std::to_string(channel));
                return 0;
            }
            finish(position);
            pitch = p + transpose;
            start = position;
        }
        ++position;
    }
    finish(position);
    return position - step;
}

int Score::drums(int channel, int step, const std::string& hits, int pitch, int velocity, int length) {
    int count = static_cast<int>(hits.size());
    for (int i = 0; i < count; ++i) {
        if (hits[i] != 'x' && hits[i] != 'X') continue;
        int next = i + 1;
        while (next < count && hits[next] != 'x' && hits[next] != 'X') ++next;
        int steps = std::min(length, next - i);
        int v = hits[i] == 'X' ? 127 : velocity;
        note(channel, step + i, steps, pitch, v);
    }
    return count;
}

std::vector<Event> Score::sortedEvents() const {
    std::vector<Event> sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.sequence < b.sequence;
    });
    return sorted;
}

}  // namespace song
