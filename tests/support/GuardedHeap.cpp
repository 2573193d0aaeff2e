/*
 * While armed, the C library's malloc family is replaced by an allocator that carves each request
 * from one large reserved range. Each block is placed so it ends flush against the end of its own
 * writable pages, with a read-only page following, and its header sits just before it. Any slack
 * left by alignment is filled with a pattern that is checked on free, and a freed block's pages
 * are remapped read-only. free, realloc and malloc_usable_size use `ours()`, an address-range
 * test, to send each pointer either to the guarded path or to the C library. `arm()` reserves the
 * range and installs the SIGSEGV handler before it counts, and arms nest.
 */
#include "tests/support/GuardedHeap.h"

#ifndef PELK_SANITIZE

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

// The C library's own allocator, which every unguarded request goes to.
extern "C" {
// Calling these glibc entry points directly reaches the real allocator without re-entering the
// replacements defined below.
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

constexpr uint64_t blockMagic = 0x6775617264656421ull;
constexpr unsigned char slackPattern = 0xa5;

// Guarded blocks come from one reserved range, never reused, so a pointer is ours when it lies
// in it and a freed block stays read-only. Pages outside blocks can be read (as zeros), not
// written: vector code reads a little past a buffer (x264's, FFmpeg's) without harm, and only a
// write damages anything.
std::atomic<char*> arena {nullptr};
// Written once by reserve(); `arenaNext` only ever grows, which is what keeps freed ranges from
// being handed out again.
size_t arenaSize = 0;
std::atomic<size_t> arenaNext {0};
// Nesting count: guarded allocation happens while it is above zero.
std::atomic<int> armed {0};
std::atomic<size_t> guardedCount {0};
// Placeholder until reserve() reads the real page size.
size_t pageSize = 4096;

// Lies immediately before the block in the same writable pages; `mapping` and `mappingBytes` let
// free restore the whole mapping, not just the block.
struct Header {
    uint64_t magic;
    size_t size;
    char* mapping;
    size_t mappingBytes; // without the guard page after it
};

// write(2) goes straight to the descriptor without allocating, which matters both inside the
// allocator and inside the signal handler.
void say(const char* text) { (void)!write(2, text, std::strlen(text)); }

// Digits come out lowest first and are reversed, e.g. 305 gives "503" and then "305", so nothing
// is allocated while a fault is being reported.
void sayNumber(size_t value)
{
    char digits[24];
    int n = 0;
    do
        digits[n++] = char('0' + value % 10);
    while ((value /= 10) && n < 23);
    char out[24];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = 0;
    say(out);
}

bool ours(const void* pointer)
{
    char* base = arena.load(std::memory_order_acquire);
    auto* p = static_cast<const char*>(pointer);
    return base && p >= base && p < base + arenaSize;
}

// Only faults inside the arena get a message; any other segfault goes silently to the default
// action.
void onFault(int, siginfo_t* info, void*)
{
    if (ours(info->si_addr))
        say("GuardedHeap: write outside a guarded block (past its end, before it, or after it was freed)\n");
    // The access is made again with the default action, which stops the program.
    signal(SIGSEGV, SIG_DFL);
}

// Runs at most once because of the exchange. It tries 2^40 bytes, then 2^38, 2^36, 2^34 and 2^32,
// and keeps the first that maps. If none maps, `arena` stays null and every allocation stays
// unguarded. The handler is installed either way.
void reserve()
{
    static std::atomic<bool> done {false};
    if (done.exchange(true))
        return;
    pageSize = size_t(sysconf(_SC_PAGESIZE));
    for (size_t size = size_t(1) << 40; size >= (size_t(1) << 32); size >>= 2) {
        void* range = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED) {
            arenaSize = size;
            arena.store(static_cast<char*>(range), std::memory_order_release);
            break;
        }
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);
}

// A block of `size` bytes at `alignment` ending at a read-only page; null when the range is
// used up or the system refuses, and the caller then takes an unguarded one.
void* guardedAllocate(size_t size, size_t alignment)
{
    char* base = arena.load(std::memory_order_acquire);
    if (!base)
        return nullptr;
    // 16 is also the alignment plain malloc requests use here.
    if (alignment < 16)
        alignment = 16;
    // Room for the header plus the worst-case alignment rounding. The comparison catches a sum
    // that wrapped past SIZE_MAX.
    size_t need = size + sizeof(Header) + alignment;
    if (need < size)
        return nullptr;
    // Example: a size of 100, an alignment of 16, a 32-byte header on a 64-bit build and 4096-byte
    // pages give need 148 and bytes 4096. The offset then advances by 8192, and the second page
    // stays read-only as the guard.
    size_t bytes = (need + pageSize - 1) / pageSize * pageSize;
    // The atomic add gives concurrent threads disjoint ranges. Once the range is used up, every
    // later call returns null and the caller falls back to the C library.
    size_t offset = arenaNext.fetch_add(bytes + pageSize);
    if (offset + bytes + pageSize > arenaSize)
        return nullptr;
    char* mapping = base + offset;
    if (mprotect(mapping, bytes, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    char* end = mapping + bytes;
    // The end minus size is rounded down to the alignment. With the end at page offset 0x1000 and
    // a size of 100, 0xF9C rounds to 0xF90, which leaves 12 slack bytes.
    auto* block = reinterpret_cast<char*>((uintptr_t(end) - size) & ~(uintptr_t(alignment) - 1));
    auto* header = reinterpret_cast<Header*>(block - sizeof(Header));
    *header = {blockMagic, size, mapping, bytes};
    std::memset(block + size, slackPattern, size_t(end - (block + size)));
    guardedCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// A missing magic means either something wrote before the block or the pointer is not the start of
// a guarded block, and both abort.
Header* headerOf(void* block)
{
    auto* header = reinterpret_cast<Header*>(static_cast<char*>(block) - sizeof(Header));
    if (header->magic != blockMagic) {
        say("GuardedHeap: a block's header was overwritten (a write before the block) or it was never allocated\n");
        abort();
    }
    return header;
}

// Writes that reach the guard page have already faulted, so this loop only has to check the slack
// bytes inside the block's own pages.
void guardedFree(void* block)
{
    Header* header = headerOf(block);
    char* p = static_cast<char*>(block);
    char* end = header->mapping + header->mappingBytes;
    for (char* q = p + header->size; q < end; ++q) {
        if (static_cast<unsigned char>(*q) != slackPattern) {
            say("GuardedHeap: write past the end of a block of ");
            sayNumber(header->size);
            say(" bytes\n");
            abort();
        }
    }
    // Fresh read-only pages in place of the block: its memory goes back, later writes fault.
    mmap(header->mapping, header->mappingBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

bool isArmed() { return armed.load(std::memory_order_relaxed) > 0; }

void* allocate(size_t size, size_t alignment)
{
    // Both the unarmed case and a guarded allocation that returns null fall through to the C
    // library.
    if (isArmed()) {
        if (void* block = guardedAllocate(size, alignment))
            return block;
    }
    return alignment <= 16 ? __libc_malloc(size) : __libc_memalign(alignment, size);
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept { return allocate(size, 16); }

void free(void* block) noexcept
{
    if (!block)
        return;
    if (ours(block))
        guardedFree(block);
    else
        __libc_free(block);
}

// The overflow check is only needed on the guarded path, because otherwise the product goes
// unchecked into guardedAllocate.
void* calloc(size_t count, size_t size) noexcept
{
    if (!isArmed())
        return __libc_calloc(count, size);
    size_t total = count * size;
    if (size && total / size != count) {
        errno = ENOMEM;
        return nullptr;
    }
    // Fresh pages are zero.
    if (void* block = guardedAllocate(total, 16))
        return block;
    return __libc_calloc(count, size);
}

// A guarded block is always moved rather than resized: malloc gives a new block (guarded if still
// armed), the shorter length is copied, and the old pages become read-only.
void* realloc(void* block, size_t size) noexcept
{
    if (!block)
        return malloc(size);
    if (!ours(block))
        return __libc_realloc(block, size);
    size_t old = headerOf(block)->size;
    void* moved = malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, old < size ? old : size);
    free(block);
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size) noexcept
{
    size_t total = count * size;
    if (size && total / size != count) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void* memalign(size_t alignment, size_t size) noexcept { return allocate(size, alignment); }

void* aligned_alloc(size_t alignment, size_t size) noexcept { return allocate(size, alignment); }

// Bad alignments are rejected as POSIX requires, and `*result` is written only on success.
int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)))
        return EINVAL;
    void* block = allocate(size, alignment);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

// Page alignment; pvalloc also rounds the size up, so with 4096-byte pages 5000 becomes 8192.
void* valloc(size_t size) noexcept { return allocate(size, size_t(sysconf(_SC_PAGESIZE))); }

void* pvalloc(size_t size) noexcept
{
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    return allocate((size + page - 1) / page * page, page);
}

// For a guarded block the requested size is reported, so a caller that trusts usable size never
// writes into the checked slack. Other pointers go to the next definition, which is looked up once
// and cached.
size_t malloc_usable_size(void* block) noexcept
{
    if (!block)
        return 0;
    if (ours(block))
        return headerOf(block)->size;
    using Usable = size_t (*)(void*);
    static std::atomic<Usable> libc {nullptr};
    Usable function = libc.load();
    if (!function) {
        function = reinterpret_cast<Usable>(dlsym(RTLD_NEXT, "malloc_usable_size"));
        libc.store(function);
    }
    return function ? function(block) : 0;
}

} // extern "C"

namespace testsupport {

bool GuardedHeap::available() { return true; }

void GuardedHeap::arm()
{
    // reserve() runs before the count goes up, so the range exists before allocations are guarded.
    // If reservation failed, arming still counts but nothing gets guarded.
    reserve();
    armed.fetch_add(1);
}

void GuardedHeap::disarm() { armed.fetch_sub(1); }

// Freeing never decreases this count.
std::size_t GuardedHeap::guardedAllocations() { return guardedCount.load(); }

} // namespace testsupport

#else

namespace testsupport {

// Sanitized builds: nothing is replaced and arming has no effect.
bool GuardedHeap::available() { return false; }
void GuardedHeap::arm() {}
void GuardedHeap::disarm() {}
std::size_t GuardedHeap::guardedAllocations() { return 0; }

} // namespace testsupport

#endif
