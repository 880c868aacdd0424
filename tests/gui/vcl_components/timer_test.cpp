// The timer's rules: the first tick one interval after switching on, what does
// and does not start the wait again, interval 0, intervals beyond Qt's int
// range, ticks on the main thread, and switching from another thread.
#include <QElapsedTimer>
#include <atomic>
#include <climits>
#include <thread>

#include "BrowseForm.h"

namespace {

// A timer that notes when, since the test's clock started, each tick came.
class TimerTest : public VclTest {
  protected:
    void SetUp() override {
        VclTest::SetUp();
        timer = std::make_unique<TTimer>(nullptr);
        timer->SetEnabled(false);
        timer->OnTimer = [this](TObject* sender) {
            EXPECT_EQ(sender, timer.get());
            EXPECT_EQ(std::this_thread::get_id(), main_thread);
            ticks.push_back(clock.elapsed());
        };
        clock.start();
    }
    void TearDown() override {
        timer.reset();
        VclTest::TearDown();
    }
    void WaitForTicks(std::size_t n, int timeout_ms = 3000) {
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= n, timeout_ms);
    }

    std::unique_ptr<TTimer> timer;
    std::vector<qint64> ticks;
    QElapsedTimer clock;
    const std::thread::id main_thread = std::this_thread::get_id();
};

TEST_F(TimerTest, FromTheDescriptionItIsOffWithTheDefaultInterval) {
    std::unique_ptr<TBrowseForm> form(NewForm<TBrowseForm>(Application));
    EXPECT_FALSE(form->tmr1->Enabled());
    EXPECT_EQ(form->tmr1->Interval(), 1000u);
    form->tmr1->SetInterval(50);
    QTest::qWait(200);
    EXPECT_TRUE(form->events.empty());
    form->tmr1->SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!form->events.empty(), 2000);
    EXPECT_EQ(form->events[0], "tmr1Timer");
}

TEST_F(TimerTest, FirstTickComesOneFullIntervalAfterSwitchingOn) {
    timer->SetInterval(200);
    clock.restart();
    timer->SetEnabled(true);
    QTest::qWait(120);
    EXPECT_TRUE(ticks.empty());
    WaitForTicks(2);
    EXPECT_GE(ticks[0], 190);
    EXPECT_GE(ticks[1] - ticks[0], 150);  // and again every interval
}

TEST_F(TimerTest, SwitchingOnWhileOnOrTheSameIntervalKeepTheWait) {
    for (bool same_interval : {false, true}) {
        SCOPED_TRACE(same_interval ? "same interval" : "switch on again");
        timer->SetEnabled(false);
        ticks.clear();
        timer->SetInterval(400);
        clock.restart();
        timer->SetEnabled(true);
        QTest::qWait(200);
        if (same_interval)
            timer->SetInterval(400);
        else
            timer->SetEnabled(true);
        WaitForTicks(1);
        EXPECT_GE(ticks[0], 390);
        EXPECT_LT(ticks[0], 560);  // a restart would have made it about 600
    }
}

TEST_F(TimerTest, ANewIntervalWhileOnStartsTheWaitAgain) {
    timer->SetInterval(200);
    clock.restart();
    timer->SetEnabled(true);
    QTest::qWait(150);
    timer->SetInterval(400);
    const qint64 changed_at = clock.elapsed();
    WaitForTicks(1);
    EXPECT_GE(ticks[0] - changed_at, 390);

    // Off and on again starts over too.
    ticks.clear();
    timer->SetEnabled(false);
    clock.restart();
    timer->SetEnabled(true);
    WaitForTicks(1);
    EXPECT_GE(ticks[0], 390);
}

TEST_F(TimerTest, IntervalZeroAndHugeIntervalsStayOnWithoutTicking) {
    for (std::uint32_t interval : {0u, static_cast<std::uint32_t>(INT_MAX) + 1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(interval);
        timer->SetInterval(interval);
        timer->SetEnabled(true);
        EXPECT_EQ(timer->Interval(), interval);
        QTest::qWait(150);
        EXPECT_TRUE(timer->Enabled());
        EXPECT_TRUE(ticks.empty());
    }
    // Leaving 0 for a short interval brings the ticks back.
    timer->SetInterval(0);
    timer->SetInterval(50);
    WaitForTicks(1);
}

TEST_F(TimerTest, OtherThreadsSwitchItAndChangeItsInterval) {
    timer->SetInterval(30);
    std::thread([this] { timer->SetEnabled(true); }).join();
    WaitForTicks(2);
    std::thread([this] { timer->SetEnabled(false); }).join();
    // Off from the moment the call returned, even before the main thread runs.
    EXPECT_FALSE(timer->Enabled());
    const std::size_t seen = ticks.size();
    QTest::qWait(200);
    EXPECT_EQ(ticks.size(), seen);

    std::thread([this] {
        timer->SetInterval(400);
        timer->SetEnabled(true);
    }).join();
    clock.restart();
    ticks.clear();
    QTest::qWait(250);
    EXPECT_TRUE(ticks.empty());
    WaitForTicks(1);
}

TEST_F(TimerTest, AHandlerMaySwitchItsTimerOffAndFailuresAreShown) {
    timer->SetInterval(30);
    timer->OnTimer = [this](TObject*) {
        ticks.push_back(clock.elapsed());
        timer->SetEnabled(false);
        throw Exception("tick failed");
    };
    timer->SetEnabled(true);
    WaitForTicks(1);
    QTest::qWait(150);
    EXPECT_EQ(ticks.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "tick failed.");
}

}  // namespace
