// The out-of-date mark that a build and the window share: a build clears only
// what was out of date when it started, a change made meanwhile keeps the
// mark, a part clears only itself, and both threads may use it at once.

#include "core/ChangeMark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tarnwick;

TEST(OutOfDateMark, ABuildClearsOnlyWhatWasOutOfDateWhenItStarted)
{
    struct Case {
        const char* name;
        void (*meanwhile)(COutOfDateMark&);
        int part; // what the build clears: -1 everything
        bool cleared;
        bool outOfDateAfter;
    };
    const Case cases[] = {
        {"no change", [](COutOfDateMark&) {}, -1, true, false},
        {"a change meanwhile", [](COutOfDateMark& m) { m.MarkOutOfDate(); }, -1, false, true},
        {"a part changed meanwhile", [](COutOfDateMark& m) { m.MarkPartOutOfDate(3); }, -1, false, true},
        {"the build's own mark", [](COutOfDateMark& m) { m.MarkOutOfDateUncounted(); }, -1, true, false},
        {"a part cleared with the whole still out", [](COutOfDateMark&) {}, 3, true, true},
    };
    for (const Case& c : cases) {
        COutOfDateMark mark;
        ASSERT_TRUE(mark.IsOutOfDate()) << c.name;
        const COutOfDateMark::Stamp stamp = mark.CurrentStamp();
        c.meanwhile(mark);
        EXPECT_EQ(mark.MarkCurrentAsOf(stamp, c.part), c.cleared) << c.name;
        EXPECT_EQ(mark.IsOutOfDate(), c.outOfDateAfter) << c.name;
    }
}

TEST(OutOfDateMark, APartClearsItselfOnly)
{
    COutOfDateMark mark(false);
    EXPECT_FALSE(mark.IsOutOfDate());
    mark.MarkPartOutOfDate(2);
    mark.MarkPartOutOfDate(5);
    COutOfDateMark::Stamp stamp = mark.CurrentStamp();
    EXPECT_TRUE(mark.MarkCurrentAsOf(stamp, 2));
    EXPECT_TRUE(mark.IsOutOfDate()) << "part 5 is still out of date";
    EXPECT_TRUE(mark.MarkCurrentAsOf(stamp, 5));
    EXPECT_FALSE(mark.IsOutOfDate());

    // A part out of range stands for the whole; clearing one clears nothing.
    mark.MarkPartOutOfDate(COutOfDateMark::kParts);
    stamp = mark.CurrentStamp();
    EXPECT_FALSE(mark.MarkCurrentAsOf(stamp, -2));
    EXPECT_TRUE(mark.MarkCurrentAsOf(stamp, 0));
    EXPECT_TRUE(mark.IsOutOfDate());
    mark.MarkCurrent();
    EXPECT_FALSE(mark.IsOutOfDate());
}

TEST(OutOfDateMark, ACopyIsAChangeForABuildThatStartedBefore)
{
    COutOfDateMark mark(false);
    const COutOfDateMark::Stamp stamp = mark.CurrentStamp();
    const COutOfDateMark other(true);
    mark = other;
    EXPECT_TRUE(mark.IsOutOfDate());
    EXPECT_FALSE(mark.MarkCurrentAsOf(stamp));
    const COutOfDateMark copy(mark);
    EXPECT_TRUE(copy.IsOutOfDate());
}

// The worker clears as of its stamps while the window keeps marking (run
// under the thread sanitizer too): once both are done, a change the window
// made after a stamp keeps any clear as of that stamp from taking effect.
TEST(OutOfDateMark, AWorkerAndTheWindowAtOnce)
{
    COutOfDateMark mark;
    std::atomic<bool> done{false};
    std::atomic<int> clears{0};
    std::thread worker([&] {
        while (!done.load()) {
            const COutOfDateMark::Stamp stamp = mark.CurrentStamp();
            mark.MarkOutOfDateUncounted();
            if (mark.MarkCurrentAsOf(stamp))
                ++clears;
            (void)mark.IsOutOfDate();
        }
    });
    for (int i = 0; i < 20000; ++i) {
        if (i % 2)
            mark.MarkOutOfDate();
        else
            mark.MarkPartOutOfDate(i % 50);
        std::this_thread::yield();
    }
    const COutOfDateMark::Stamp before = mark.CurrentStamp();
    mark.MarkPartOutOfDate(7);
    done = true;
    worker.join();
    EXPECT_FALSE(mark.MarkCurrentAsOf(before));
}
