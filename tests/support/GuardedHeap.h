#pragma once
// A heap for tests that catches a write past (or before) a buffer whoever writes it: our code,
// FFmpeg's scalers and codecs, Cairo, pixman. Linking `pelk_guarded_heap` replaces the process's
// malloc family (and so C++ new); while armed, every allocation of any thread ends exactly at a
// read-only page, the few bytes between its end and that page (alignment) hold a pattern that is
// checked when the block is freed, and a freed block's pages become read-only. A write there
// stops the program with "GuardedHeap: write outside a guarded block" on standard error; a
// damaged pattern with "GuardedHeap: write past the end of a block of N bytes". Reads past a
// block are let through: vector code reads a little beyond its buffers by design.
// Unarmed, allocations go to the C library as usual.
//
// Not in sanitized builds (AddressSanitizer owns the heap there): `available()` is false and
// arming does nothing.

#include <cstddef>

namespace testsupport {

class GuardedHeap {
public:
    static bool available();
    // Nested arms count; thread-safe.
    static void arm();
    static void disarm();
    // Blocks handed out guarded since the program started.
    static std::size_t guardedAllocations();

    class Scope {
    public:
        Scope() { arm(); }
        ~Scope() { disarm(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace testsupport
