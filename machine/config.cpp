// SPDX-License-Identifier: MIT
#include "machine/config.h"

#include <cstring>
#include <string>

#include "machine/name_list.h"

namespace machine {
namespace {
// Answers what a video card is called and what it can do. The name functions share one table, so
// both lookups and the printed list agree. The memory and granularity functions fit the requested
// values to the card and return the result, leaving the VideoConfig as it was.
struct Named {
    VideoCard card;
    const char* name;
};
constexpr Named cards[] = {
    {VideoCard::paradise, "paradise"}, {VideoCard::trident, "trident"}, {VideoCard::et3000, "et3000"},
    {VideoCard::et4000, "et4000"},     {VideoCard::vesa, "vesa"},       {VideoCard::vga, "vga"},
};
}  // namespace

const char* videoCardName(VideoCard card) {
    for (const Named& n : cards) {
        if (n.card == card) return n.name;
    }
    return "?";
}

bool videoCardByName(const char* name, VideoCard& card) {
    for (const Named& n : cards) {
        if (std::strcmp(n.name, name) == 0) {
            card = n.card;
            return true;
        }
    }
    return false;
}

const char* videoCardNames() {
    // Static, so the returned pointer stays valid after the call.
    static const std::string names = nameList(cards, [](const Named& n) { return n.name; });
    return names.c_str();
}

uint16_t finestWindowStepKb(VideoCard card) {
    switch (card) {
        case VideoCard::paradise: return 4;
        case VideoCard::vesa:
        case VideoCard::vga: return 1;
        case VideoCard::trident:
        case VideoCard::et3000:
        case VideoCard::et4000: break;
    }
    return 64;
}

uint16_t vesaGranularityKb(const VideoConfig& video) {
    constexpr uint16_t bankKb = 64;
    const uint16_t kb = video.vesaGranularityKb;
    // The lower bound comes first and keeps a zero out of the remainder. 48 fails, as 64 % 48 is
    // 16; 16 passes and is kept for paradise, whose step is 4, but becomes 64 for et4000.
    const bool divides = kb >= 4 && kb <= bankKb && bankKb % kb == 0;
    return divides && kb >= finestWindowStepKb(video.card) ? kb : bankKb;
}

uint32_t installedMemoryBytes(const VideoConfig& video) {
    constexpr uint32_t et3000MostBytes = 512 * 1024;
    if (video.card == VideoCard::et3000 && video.memoryBytes > et3000MostBytes) return et3000MostBytes;
    return video.memoryBytes;
}

}  // namespace machine
