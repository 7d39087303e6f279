#include "app/FirstFrameMemory.h"

#include <mutex>
#include <sys/mman.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The linker sends every call of shmget and shmat to the __wrap_ functions below; these two
// reach libc's own.
extern "C" int __real_shmget (key_t key, size_t size, int flags);
extern "C" void* __real_shmat (int id, const void* address, int flags);

namespace orvanthe::FirstFrameMemory
{
namespace
{
    void* const notAttached = reinterpret_cast<void*> (-1);

    struct Attached
    {
        int id = -1;
        void* address = notAttached;
    };

    struct SegmentState
    {
        /** Frees what was prepared and never taken. Call with `lock` held. */
        void freeUntaken()
        {
            if (preparing.joinable())
                preparing.join();
            const auto segment = std::exchange (prepared, {});
            preparedBytes = 0;
            if (segment.id != -1)
                shmdt (segment.address);
        }

        // At exit, so that a segment prepared for a window that never came is not left behind.
        ~SegmentState() { freeUntaken(); }

        std::mutex lock; // guards every field; `prepared` is written by `preparing` until joined
        std::thread preparing;
        std::size_t preparedBytes = 0;
        Attached prepared;
        Attached handedOver; // given out by shmget, its address not yet by shmat
    };

    SegmentState& segmentState()
    {
        static SegmentState state;
        return state;
    }

    void faultIn (void* address, std::size_t bytes)
    {
        auto* memory = static_cast<volatile char*> (address);
        const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
        // One call maps every page; reading each afterwards also fills a virtual machine's own
        // page tables, where a first touch would still trap.
        const bool populated = madvise (address, bytes, MADV_POPULATE_WRITE) == 0;
        for (std::size_t offset = 0; offset < bytes; offset += pageSize)
        {
            if (populated)
                (void) memory[offset];
            else
                memory[offset] = 0; // nobody else has the segment yet
        }
    }

    Attached makeFaultedInSegment (std::size_t bytes)
    {
        const int id = __real_shmget (IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return {};
        void* address = __real_shmat (id, nullptr, 0);
        // Marked for removal at once: Linux still lets the X server and a second attachment in by
        // its id, and the segment goes with the last detach, even when the program is killed.
        shmctl (id, IPC_RMID, nullptr);
        if (address == notAttached)
            return {};
        faultIn (address, bytes);
        return { id, address };
    }

    /** The prepared segment's id for a request of `size` with `flags`, or -1 to let libc make one. */
    int handOver (SegmentState& state, std::size_t size, int flags)
    {
        // JUCE first probes with a segment of a few pixels; a window larger than prepared for
        // needs a segment of its own.
        if (! (state.preparedBytes / 2 < size && size <= state.preparedBytes))
            return -1;
        if (state.preparing.joinable())
            state.preparing.join();
        const auto segment = std::exchange (state.prepared, {});
        state.preparedBytes = 0;
        if (segment.id == -1)
            return -1;
        shmid_ds status {};
        bool given = shmctl (segment.id, IPC_STAT, &status) == 0;
        status.shm_perm.mode = (unsigned short) (flags & 0777);
        given = given && shmctl (segment.id, IPC_SET, &status) == 0;
        if (! given)
        {
            shmdt (segment.address);
            return -1;
        }
        state.handedOver = segment;
        return segment.id;
    }
} // namespace

void prepare (std::size_t bytes)
{
    auto& state = segmentState();
    const std::scoped_lock hold (state.lock);
    if (state.preparing.joinable() || state.preparedBytes != 0 || bytes == 0)
        return;
    state.preparedBytes = bytes;
    state.preparing = std::thread ([&state, bytes] { state.prepared = makeFaultedInSegment (bytes); });
}

void release()
{
    auto& state = segmentState();
    const std::scoped_lock hold (state.lock);
    state.freeUntaken();
}

extern "C" int __wrap_shmget (key_t key, size_t size, int flags)
{
    if (key == IPC_PRIVATE && (flags & IPC_CREAT) != 0)
    {
        auto& state = segmentState();
        const std::scoped_lock hold (state.lock);
        if (const int id = handOver (state, size, flags); id != -1)
            return id;
    }
    return __real_shmget (key, size, flags);
}

extern "C" void* __wrap_shmat (int id, const void* address, int flags)
{
    auto& state = segmentState();
    {
        const std::scoped_lock hold (state.lock);
        if (id != -1 && id == state.handedOver.id && address == nullptr && flags == 0)
            return std::exchange (state.handedOver, {}).address;
    }
    return __real_shmat (id, address, flags);
}
} // namespace orvanthe::FirstFrameMemory
