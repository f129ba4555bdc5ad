// The busy cursor's registration, nesting and lifting, against a recording cursor display.
#include "app/BusyCursor.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaline::testing {
namespace {

// Only the addresses of these three ints matter: they give distinct, non-null handles to compare,
// and their values are never read.
int arrowCursor;
int waitCursor;
int otherCursor;
CursorDisplay::Cursor const kArrow = &arrowCursor;
CursorDisplay::Cursor const kWait = &waitCursor;
CursorDisplay::Cursor const kOther = &otherCursor;

// A display that knows only the current cursor, and which slot value it saw at each change.
class FakeDisplay : public CursorDisplay {
  public:
    Cursor current = kArrow;
    // Counts calls, so setting the cursor that is already current counts too.
    int changes = 0;
    BusyCursor** watchedSlot = nullptr;
    BusyCursor* slotAtLastChange = nullptr;

    Cursor SetCursor(Cursor cursor) override {
        ++changes;
        // Sampled before the cursor changes and overwritten by each call, so after a busy cursor's
        // lifetime it holds what the destructor's restoring call saw.
        if (watchedSlot != nullptr) {
            slotAtLastChange = *watchedSlot;
        }
        Cursor replaced = current;
        current = cursor;
        return replaced;
    }
    Cursor WaitCursor() override { return kWait; }
};

class BusyCursorTest : public ::testing::Test {
  protected:
    FakeDisplay display;
    BusyCursor* activeBusyCursor = nullptr;

    // What the dialog does around a modal box; returns the cursor seen while the box is open.
    CursorDisplay::Cursor ShowBox() {
        // With nothing registered, the lift returns none and the resume does nothing, so the box
        // sees the current cursor.
        const CursorDisplay::Cursor kept = LiftBusyCursor(activeBusyCursor);
        const CursorDisplay::Cursor duringBox = display.current;
        ResumeBusyCursor(activeBusyCursor, kept);
        return duringBox;
    }
};

TEST_F(BusyCursorTest, ShowsWaitCursorAndRegistersForItsLifetime) {
    {
        BusyCursor busy(display, &activeBusyCursor);
        EXPECT_EQ(display.current, kWait);
        EXPECT_EQ(activeBusyCursor, &busy);
    }
    EXPECT_EQ(display.current, kArrow);
    EXPECT_EQ(activeBusyCursor, nullptr);
}

TEST_F(BusyCursorTest, WithoutSlotStillShowsAndRestores) {
    {
        BusyCursor busy(display);
        EXPECT_EQ(display.current, kWait);
    }
    EXPECT_EQ(display.current, kArrow);
}

TEST_F(BusyCursorTest, UnregistersBeforeRestoringTheCursor) {
    display.watchedSlot = &activeBusyCursor;
    { BusyCursor busy(display, &activeBusyCursor); }
    // The constructor registers before it sets the wait cursor, so its call sampled the busy
    // cursor's address. The null here can therefore only come from the destructor's call, made
    // after the slot was emptied.
    EXPECT_EQ(display.slotAtLastChange, nullptr);
    EXPECT_EQ(display.current, kArrow);
}

TEST_F(BusyCursorTest, OnlyTheOutermostRegisters) {
    {
        BusyCursor outer(display, &activeBusyCursor);
        {
            // The slot already holds the outer one, so the inner one keeps no slot and its
            // destructor leaves the outer registration in place.
            BusyCursor inner(display, &activeBusyCursor);
            EXPECT_EQ(activeBusyCursor, &outer);
        }
        // The inner one puts back what it replaced: the outer one's wait cursor.
        EXPECT_EQ(display.current, kWait);
        EXPECT_EQ(activeBusyCursor, &outer);
        // The lift reaches the outer one, which recorded kArrow; the inner one had recorded kWait,
        // so a box lifting that would still have shown the wait cursor.
        EXPECT_EQ(ShowBox(), kArrow);
    }
    EXPECT_EQ(display.current, kArrow);
    EXPECT_EQ(activeBusyCursor, nullptr);
}

TEST_F(BusyCursorTest, BoxShowsThePreCommandCursorAndTheWaitCursorAfterwards) {
    // Differs from the display's default, so a box showing kArrow would fail the test.
    display.current = kOther;
    {
        BusyCursor busy(display, &activeBusyCursor);
        EXPECT_EQ(ShowBox(), kOther);
        EXPECT_EQ(display.current, kWait);
        // The second lift takes what the first resume gave back.
        EXPECT_EQ(ShowBox(), kOther);
        EXPECT_EQ(display.current, kWait);
    }
    EXPECT_EQ(display.current, kOther);
}

TEST_F(BusyCursorTest, BoxWithoutCommandChangesNoCursor) {
    EXPECT_EQ(LiftBusyCursor(activeBusyCursor), nullptr);
    ResumeBusyCursor(activeBusyCursor, nullptr);
    // The count also rules out a change that was undone again, which the final cursor alone would
    // not reveal.
    EXPECT_EQ(display.changes, 0);
    EXPECT_EQ(display.current, kArrow);
}

TEST_F(BusyCursorTest, SecondLiftWithoutResumeTakesNothing) {
    BusyCursor busy(display, &activeBusyCursor);
    const CursorDisplay::Cursor kept = LiftBusyCursor(activeBusyCursor);
    EXPECT_EQ(kept, kArrow);
    EXPECT_EQ(LiftBusyCursor(activeBusyCursor), nullptr);
    // Takes the first lift's result: handing back the second's null would leave the destructor
    // nothing to restore.
    ResumeBusyCursor(activeBusyCursor, kept);
    EXPECT_EQ(display.current, kWait);
}

TEST_F(BusyCursorTest, ResumeWithoutLiftKeepsTheRecordedCursor) {
    {
        BusyCursor busy(display, &activeBusyCursor);
        // Nothing was lifted, so the recorded kArrow is still there and kOther is ignored;
        // otherwise the destructor would put kOther back.
        ResumeBusyCursor(activeBusyCursor, kOther);
    }
    EXPECT_EQ(display.current, kArrow);
}

TEST_F(BusyCursorTest, NoCursorBeforeLeavesTheWaitCursorAlone) {
    // The constructor records null, which the destructor reads as nothing to restore; emptying the
    // slot does not depend on it.
    display.current = nullptr;
    { BusyCursor busy(display, &activeBusyCursor); }
    EXPECT_EQ(display.current, kWait);
    EXPECT_EQ(activeBusyCursor, nullptr);
}

TEST_F(BusyCursorTest, LeftByAnExceptionStillRestoresAndUnregisters) {
    // Unwinding destroys the busy cursor before the macro's handler runs, so the checks below see
    // the state it left.
    EXPECT_THROW(
        {
            BusyCursor busy(display, &activeBusyCursor);
            throw std::runtime_error("out of memory");
        },
        std::runtime_error);
    EXPECT_EQ(display.current, kArrow);
    EXPECT_EQ(activeBusyCursor, nullptr);
}

}  // namespace
}  // namespace tessaline::testing
