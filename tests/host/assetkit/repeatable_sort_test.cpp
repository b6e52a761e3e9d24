// SPDX-License-Identifier: MIT
// qsort in the kit's programs is the kit's own stable sort (the one
// libimagequant is bound to), so equal elements keep their order on every C
// library and the browser build quantises as the native one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Three bytes, an odd size: a key and the element's original place.
struct Item {
    unsigned char key;
    unsigned short place;
} __attribute__((packed));
static_assert(sizeof(Item) == 3);

int byKey(const void* a, const void* b) { return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key; }
// As libimagequant compares palette entries by popularity: never "equal", so
// the order of ties is whatever the sort makes of "greater" both ways.
int byKeyNeverEqual(const void* a, const void* b) {
    return static_cast<const Item*>(a)->key < static_cast<const Item*>(b)->key ? -1 : 1;
}

TEST(RepeatableSort, QsortKeepsEqualElementsInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<unsigned char> keys;
    };
    std::mt19937 random(7);
    std::vector<unsigned char> manyTies(5000);
    for (unsigned char& k : manyTies) k = static_cast<unsigned char>(random() % 4);
    std::vector<unsigned char> descending(300);
    for (size_t i = 0; i < descending.size(); ++i) descending[i] = static_cast<unsigned char>(255 - i % 256);
    const Case cases[] = {
        {"empty", {}},
        {"one", {9}},
        {"all equal", std::vector<unsigned char>(17, 5)},
        {"two runs of ties", {3, 1, 3, 1, 2, 3, 1, 2}},
        {"descending, wrapping", descending},
        {"5000 items of four keys", manyTies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Item> items;
        for (size_t i = 0; i < c.keys.size(); ++i) items.push_back({c.keys[i], static_cast<unsigned short>(i)});
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
        for (auto compare : {byKey, byKeyNeverEqual}) {
            std::vector<Item> sorted = items;
            // qsort's array may not be null, even when it is empty.
            if (!sorted.empty()) std::qsort(sorted.data(), sorted.size(), sizeof(Item), compare);
            for (size_t i = 0; i < sorted.size(); ++i) {
                EXPECT_EQ(sorted[i].key, expected[i].key) << "at " << i;
                ASSERT_EQ(sorted[i].place, expected[i].place)
                    << "at " << i << (compare == byKey ? "" : ", never equal");
            }
        }
    }
}

}  // namespace
