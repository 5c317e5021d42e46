// SPDX-License-Identifier: MIT

#include "bench/allocationcount.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// glibc's own allocator, under the names it exports for programs that put
// their own malloc in front of it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// The plugin's live blocks: an open-addressed table with linear probing,
// static so that it allocates nothing itself.
constexpr std::size_t kSlots = std::size_t(1) << 22;
struct Slot
{
    void* block;
    std::size_t size;
};
Slot table[kSlots];
std::size_t blocks = 0, bytes = 0;
std::atomic_flag locked = ATOMIC_FLAG_INIT;
thread_local int pluginCalls = 0;

struct Lock
{
    Lock()
    {
        while (locked.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { locked.clear(std::memory_order_release); }
};

std::size_t home(const void* block)
{
    return std::size_t((reinterpret_cast<std::uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull) & (kSlots - 1);
}

void track(void* block, std::size_t size)
{
    Lock lock;
    if (blocks + 1 >= kSlots / 2) {
        std::fprintf(stderr, "allocationcount: more live blocks than the table holds\n");
        std::abort();
    }
    std::size_t i = home(block);
    while (table[i].block)
        i = (i + 1) & (kSlots - 1);
    table[i] = {block, size};
    ++blocks;
    bytes += size;
}

// Whether the block was the plugin's; it is not from now on.
bool untrack(void* block)
{
    if (!block)
        return false;
    Lock lock;
    if (blocks == 0)
        return false;
    std::size_t i = home(block);
    while (table[i].block && table[i].block != block)
        i = (i + 1) & (kSlots - 1);
    if (!table[i].block)
        return false;
    --blocks;
    bytes -= table[i].size;
    // Backward shift: the entries after it that would no longer be found
    // from their home slot move into the hole.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & (kSlots - 1); table[j].block; j = (j + 1) & (kSlots - 1)) {
        const std::size_t want = home(table[j].block);
        const bool between = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
        if (!between) {
            table[hole] = table[j];
            hole = j;
        }
    }
    table[hole] = {nullptr, 0};
    return true;
}

// The module set aside: the extent of its loaded segments.
std::uintptr_t asideStart = 0, asideEnd = 0;
thread_local bool walking = false; // backtrace may allocate

// Whether an allocation made now is the plugin's.
bool plugins()
{
    if (pluginCalls <= 0 || walking)
        return false;
    if (!asideEnd)
        return true;
    walking = true;
    void* frames[64];
    const int depth = backtrace(frames, 64);
    walking = false;
    for (int i = 0; i < depth; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (at >= asideStart && at < asideEnd)
            return false;
    }
    return true;
}

void* counted(void* block, std::size_t size)
{
    if (block && plugins())
        track(block, size);
    return block;
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    return counted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return counted(__libc_calloc(count, size), count * size);
}

void* realloc(void* block, std::size_t size)
{
    const bool wasPlugins = untrack(block);
    void* moved = __libc_realloc(block, size);
    if (moved && size && (wasPlugins || plugins()))
        track(moved, size);
    return moved;
}

void free(void* block)
{
    untrack(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return counted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    void* made = __libc_memalign(alignment, size);
    if (!made)
        return 12; // ENOMEM
    *block = counted(made, size);
    return 0;
}

} // extern "C"

namespace allocationcount {

void setAside(const void* address)
{
    Dl_info info;
    if (!dladdr(address, &info))
        return;
    struct Extent
    {
        const void* base;
        std::uintptr_t start = UINTPTR_MAX, end = 0;
    } extent{info.dli_fbase};
    dl_iterate_phdr(
        [](dl_phdr_info* module, std::size_t, void* data) {
            auto* wanted = static_cast<Extent*>(data);
            if (module->dlpi_addr != reinterpret_cast<std::uintptr_t>(wanted->base))
                return 0;
            for (int i = 0; i < module->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = module->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD)
                    continue;
                const std::uintptr_t start = module->dlpi_addr + segment.p_vaddr;
                wanted->start = std::min(wanted->start, start);
                wanted->end = std::max(wanted->end, start + segment.p_memsz);
            }
            return 1;
        },
        &extent);
    void* frames[4];
    backtrace(frames, 4); // its first call loads what it needs, which allocates
    asideStart = extent.start;
    asideEnd = extent.end;
}

PluginCall::PluginCall()
{
    ++pluginCalls;
}

PluginCall::~PluginCall()
{
    --pluginCalls;
}

std::size_t liveBytes()
{
    Lock lock;
    return bytes;
}

std::size_t liveBlocks()
{
    Lock lock;
    return blocks;
}

} // namespace allocationcount
