#pragma once
// Byte searches for the registry reader: the first of up to three bytes, and
// the length two texts share, sixteen or eight bytes at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

// KELVANE_SCALAR_SCAN builds the plain loops that other machines run.
#if defined(__SSE2__) && !defined(KELVANE_SCALAR_SCAN)
#define KELVANE_SSE2_SCAN 1
#include <emmintrin.h>
#endif

// Where in [p, end) the first byte equal to a, b or c is; end when none is.
inline const char* regeditFindAny(const char* p, const char* end, char a, char b, char c) {
#if defined(KELVANE_SSE2_SCAN)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, va), _mm_cmpeq_epi8(w, vb)),
                                         _mm_cmpeq_epi8(w, vc));
        if (const int m = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(m));
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b || *p == c) return p;
    return end;
}

// Where in [p, stop) the first byte equal to c is; stop when none is. Reads
// whole sixteen bytes up to `limit` (at or after stop), so that a short run
// does not end in a byte-by-byte loop.
inline const char* regeditFindByte(const char* p, const char* stop, const char* limit, char c) {
#if defined(KELVANE_SSE2_SCAN)
    const __m128i vc = _mm_set1_epi8(c);
    for (; p < stop && limit - p >= 16; p += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(w, vc))) {
            const char* hit = p + __builtin_ctz(static_cast<unsigned>(m));
            return hit < stop ? hit : stop;
        }
    }
#else
    (void)limit;
#endif
    for (; p < stop; ++p)
        if (*p == c) return p;
    return stop;
}

// How many leading bytes `a` and `b` (each `n` long at least) share.
inline size_t regeditCommonLength(const char* a, const char* b, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            const uint64_t d = x ^ y;
            // The lowest differing byte comes first in memory on little-endian
            // machines; elsewhere the byte loop below finds it.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                return i + static_cast<size_t>(__builtin_ctzll(d)) / 8;
            break;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

#if defined(KELVANE_SSE2_SCAN)
// Which of the 16 bytes at p are hex digits, as a bit mask.
inline unsigned regeditHexMask16(const char* p) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Folding bit 5 in maps exactly 'A'-'F' and 'a'-'f' onto 'a'-'f'.
    const __m128i folded = _mm_or_si128(w, _mm_set1_epi8(0x20));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(w, _mm_set1_epi8('0' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), w));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('f' + 1), folded));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// Whether the 16 bytes at p start with five "xx," (two hex digits and a comma).
inline bool regeditFiveHexBytes(const char* p) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned commas =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w, _mm_set1_epi8(','))));
    return (regeditHexMask16(p) & 0x36DBu) == 0x36DBu && (commas & 0x4924u) == 0x4924u;
}
#endif
