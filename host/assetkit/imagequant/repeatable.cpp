// SPDX-License-Identifier: MIT
// libimagequant made repeatable: the same pixels give the same palette and
// the same indices on every machine, with every C library, natively and in
// the browser. The kit links libimagequant statically with two of its calls
// bound here by the linker (--wrap, host/CMakeLists.txt and
// cmake/wasm_libraries.cmake):
//
// - qsort. libimagequant sorts colour boxes and palette entries with the C
//   library's qsort, and many of them compare equal. qsort leaves the order of
//   equal elements to the implementation: glibc 2.36 merges (and switches to
//   quicksort for large arrays), musl, which emscripten's C library is,
//   uses smoothsort. The same picture then comes out with other palettes and
//   pixels in the browser than on Linux. A sort of our own, stable, is the
//   same everywhere; std::stable_sort cannot take qsort's untyped elements,
//   so it is a plain merge sort over bytes.
// - GOMP_parallel (natively; the browser build has no OpenMP). Debian builds
//   libimagequant with OpenMP: each thread sums its share of the pixels and the
//   shares are added afterwards, so the sums can differ in their last bits
//   with the number of cores, and with them a palette colour. One thread gives
//   one answer, and on a 640x480 picture it is as fast as fifteen (0.41 s of
//   CPU against 1.58 s, the same 0.5 s in all, here).
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

using Compare = int (*)(const void*, const void*);

// Merges runs of `width` elements from `from` into `to`, keeping equal
// elements in their order (the left run's first).
void mergePass(const char* from, char* to, size_t count, size_t size, size_t width, Compare compare) {
    for (size_t low = 0; low < count; low += 2 * width) {
        size_t middle = low + width < count ? low + width : count;
        size_t high = low + 2 * width < count ? low + 2 * width : count;
        size_t left = low, right = middle, out = low;
        while (left < middle && right < high) {
            // The right element goes first only when it is strictly smaller.
            size_t take = compare(from + right * size, from + left * size) < 0 ? right++ : left++;
            std::memcpy(to + out++ * size, from + take * size, size);
        }
        std::memcpy(to + out * size, from + left * size, (middle - left) * size);
        out += middle - left;
        std::memcpy(to + out * size, from + right * size, (high - right) * size);
    }
}

}  // namespace

extern "C" {

void __wrap_qsort(void* base, size_t count, size_t size, Compare compare) {
    if (count < 2 || size == 0) return;
    char* data = static_cast<char*>(base);
    char* spare = static_cast<char*>(std::malloc(count * size));
    if (spare == nullptr) {
        // No room for the merge: insertion by rotation, as stable, in place.
        for (size_t i = 1; i < count; ++i) {
            size_t j = i;
            while (j > 0 && compare(data + i * size, data + (j - 1) * size) < 0) --j;
            std::rotate(data + j * size, data + i * size, data + (i + 1) * size);
        }
        return;
    }
    char* from = data;
    char* to = spare;
    for (size_t width = 1; width < count; width *= 2) {
        mergePass(from, to, count, size, width, compare);
        char* swap = from;
        from = to;
        to = swap;
    }
    if (from != data) std::memcpy(data, from, count * size);
    std::free(spare);
}

#ifndef __EMSCRIPTEN__
// libgomp's entry for "#pragma omp parallel": the region's function, its data,
// the thread count asked for (0: the default) and flags.
void __real_GOMP_parallel(void (*function)(void*), void* data, unsigned threads, unsigned flags);
void __wrap_GOMP_parallel(void (*function)(void*), void* data, unsigned, unsigned flags) {
    __real_GOMP_parallel(function, data, 1, flags);
}
#endif

}  // extern "C"
