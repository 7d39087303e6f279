/*
 * Checks a shared-memory segment made ahead of time and handed to a later shmget that suits it.
 * Each test calls prepare, asks through the plain System V functions, then calls release, which
 * frees the segment only if nobody took it. Sizes tell the segments apart: the prepared one keeps
 * its full size even when less was asked for, while one made by the system has exactly the size
 * requested. The last test lets JUCE make the request by painting a window, so it needs an X
 * display.
 */
#include "app/FirstFrameMemory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace orvanthe
{
namespace
{
    constexpr std::size_t preparedBytes = 1 << 20;
    constexpr int pageSize = 4096;
    // shmat reports failure with the address -1, not with null.
    auto* const notAttached = reinterpret_cast<char*> (-1);

    struct SegmentRow
    {
        int id = -1;
        std::size_t bytes = 0;
        int attachments = 0;
    };

    /** The shared-memory segments this process made, as the kernel lists them. */
    std::vector<SegmentRow> segmentsMadeHere()
    {
        // The kernel lists the segments of every process here, one to a line, so rows are kept by
        // the creator's process id. Key, permissions and last user are read only to step over
        // their columns.
        std::ifstream table ("/proc/sysvipc/shm");
        std::string line;
        std::getline (table, line); // the column names
        std::vector<SegmentRow> rows;
        while (std::getline (table, line))
        {
            std::istringstream fields (line);
            long long key = 0;
            int perms = 0, creator = 0, lastUser = 0;
            SegmentRow row;
            fields >> key >> row.id >> perms >> row.bytes >> creator >> lastUser >> row.attachments;
            if (creator == getpid())
                rows.push_back (row);
        }
        return rows;
    }

    // Returns 0 once the id is gone, which is how the tests see that a segment was freed.
    std::size_t sizeOf (int id)
    {
        shmid_ds status {};
        return shmctl (id, IPC_STAT, &status) == 0 ? status.shm_segsz : 0;
    }

    TEST (FirstFrameMemory, HandsThePreparedSegmentOverOnceAsIfMadeForTheCaller)
    {
        FirstFrameMemory::prepare (preparedBytes);
        // Ten pages less than prepared, 1,007,616 of 1,048,576 bytes: near enough in size to be
        // given the prepared segment.
        const std::size_t asked = preparedBytes - 10 * pageSize;
        const int id = shmget (IPC_PRIVATE, asked, IPC_CREAT | 0640);
        ASSERT_NE (id, -1);
        shmid_ds status {};
        ASSERT_EQ (shmctl (id, IPC_STAT, &status), 0);
        EXPECT_EQ (status.shm_segsz, preparedBytes);
        // The mask drops the status flags the kernel keeps in the same field above the permission
        // bits.
        EXPECT_EQ (status.shm_perm.mode & 0777, 0640);

        auto* memory = static_cast<char*> (shmat (id, nullptr, 0));
        ASSERT_NE (memory, notAttached);
        // A segment fresh from the kernel is all zeros, so the one handed over has to be as well.
        EXPECT_TRUE (std::all_of (memory, memory + preparedBytes, [] (char c) { return c == 0; }));
        // A second attachment is the system's own, onto the same memory.
        auto* again = static_cast<char*> (shmat (id, nullptr, 0));
        ASSERT_NE (again, notAttached);
        EXPECT_NE (again, memory);
        memory[preparedBytes - 1] = 42;
        EXPECT_EQ (again[preparedBytes - 1], 42);

        // The same request again gets exactly the size it asked for: the prepared segment is
        // spent, and the system made this one.
        const int next = shmget (IPC_PRIVATE, asked, IPC_CREAT | 0600);
        EXPECT_EQ (sizeOf (next), asked);
        shmctl (next, IPC_RMID, nullptr);
        // The segment is in the caller's hands by now, so release has to leave it alone; the size
        // read after the first detach shows that it did.
        FirstFrameMemory::release();

        // Nobody removes it: it goes with its last detach, as it would if the program were killed.
        shmdt (memory);
        EXPECT_EQ (sizeOf (id), preparedBytes);
        shmdt (again);
        EXPECT_EQ (sizeOf (id), 0u);
    }

    TEST (FirstFrameMemory, LeavesRequestsThatDoNotFitToTheSystemAndFreesWhatNobodyTook)
    {
        struct Request
        {
            const char* what;
            std::size_t bytes;
            int flags;
        };
        // The first three miss on size, the third by a single byte. The last would fit, one page
        // under, but lacks the flag; the system still makes a segment for it, as IPC_PRIVATE needs
        // no IPC_CREAT.
        const Request requests[] = {
            { "a probe of a few pixels", 10000, IPC_CREAT | 0777 },
            { "half the prepared size", preparedBytes / 2, IPC_CREAT | 0777 },
            { "more than prepared", preparedBytes + 1, IPC_CREAT | 0777 },
            { "without IPC_CREAT", preparedBytes - pageSize, 0600 },
        };
        for (const auto& request : requests)
        {
            SCOPED_TRACE (request.what);
            // Counted before prepare, so the equal count at the end shows that both the request's
            // segment and the untaken prepared one are gone.
            const auto before = segmentsMadeHere().size();
            FirstFrameMemory::prepare (preparedBytes);
            const int id = shmget (IPC_PRIVATE, request.bytes, request.flags);
            ASSERT_NE (id, -1);
            EXPECT_EQ (sizeOf (id), request.bytes);
            shmctl (id, IPC_RMID, nullptr);
            FirstFrameMemory::release();
            EXPECT_EQ (segmentsMadeHere().size(), before);
        }
    }

    struct FilledWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::teal); }
    };

    TEST (FirstFrameMemory, AWindowsFirstPaintTakesThePreparedSegment)
    {
        constexpr int width = 320, height = 200;
        // Room for 64 rows more than the window has: 320 * 264 * 4 = 337,920 bytes against 256,000
        // for the bare frame. The two sizes show below which segment the paint used.
        const std::size_t room = (std::size_t) width * (height + 64) * 4;
        FirstFrameMemory::prepare (room);
        {
            FilledWindow window;
            window.setOpaque (true);
            window.setBounds (0, 0, width, height);
            window.addToDesktop (0);
            window.setVisible (true);
            window.repaint();
            ASSERT_NE (window.getPeer(), nullptr);
            // Paints at once instead of waiting for the message loop, so the request for memory
            // comes before release.
            window.getPeer()->performAnyPendingRepaintsNow();
            FirstFrameMemory::release();

            // Attached twice: by JUCE, and by the X server, which reads the frame from it.
            const auto segments = segmentsMadeHere();
            EXPECT_TRUE (std::any_of (segments.begin(), segments.end(),
                [&] (const SegmentRow& s) { return s.bytes == room && s.attachments == 2; }));
            EXPECT_TRUE (std::none_of (segments.begin(), segments.end(),
                [] (const SegmentRow& s) { return s.bytes == (std::size_t) width * height * 4; }));
        }
    }
} // namespace
} // namespace orvanthe
