/*
 * Runs a component timer on a single-shot QTimer that lives on the main thread. The setters change
 * enabled_, interval_ and generation_ under the lock and call Changed, which runs Sync at once on
 * the main thread or posts it to the QTimer. Sync sets a deadline and Arm starts the QTimer for
 * the time left. Fired re-arms until the deadline has passed, checks that the state it was armed
 * for still holds, schedules the next period and dispatches Timer, which runs OnTimer. While the
 * component is loading, Sync does nothing, and Loaded applies the final state.
 */
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>

#include "rtl/Streaming.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/QtBridge.h"

namespace {

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Single-shot, because each period is re-armed from a fresh deadline. The QTimer is moved to the
// application's thread, so its timeout runs there even when the TTimer is made on another thread.
TTimer::TTimer(TComponent* owner) : TComponent(owner), qtimer_(new QTimer) {
    qtimer_->setSingleShot(true);
    qtimer_->setTimerType(Qt::PreciseTimer);
    if (auto* app = QCoreApplication::instance()) qtimer_->moveToThread(app->thread());
    // With qtimer_ as the context, the connection ends when the destructor deletes it.
    QObject::connect(qtimer_, &QTimer::timeout, qtimer_, [this] { Fired(); });
    Changed();
}

TTimer::~TTimer() { delete qtimer_; }

bool TTimer::Enabled() const {
    std::lock_guard lock(lock_);
    return enabled_;
}

void TTimer::SetEnabled(bool enabled) {
    {
        std::lock_guard lock(lock_);
        if (enabled_ == enabled) return;
        enabled_ = enabled;
        // Disabling needs no new generation because Sync stops the timer. Enabling bumps it, so
        // Sync arms a fresh period.
        if (enabled) ++generation_;
    }
    Changed();
}

std::uint32_t TTimer::Interval() const {
    std::lock_guard lock(lock_);
    return interval_;
}

void TTimer::SetInterval(std::uint32_t interval) {
    {
        std::lock_guard lock(lock_);
        if (interval_ == interval) return;
        interval_ = interval;
        // Any interval change restarts the count from the moment Sync runs.
        ++generation_;
    }
    Changed();
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

void TTimer::Changed() {
    if (vcl::OnMainThread()) {
        Sync();
        return;
    }
    // The QTimer belongs to the main thread; it picks up the latest state.
    vcl::PostTo(qtimer_, [this] { Sync(); });
}

void TTimer::Sync() {
    if (Loading()) return;  // Loaded starts it, with every property read
    bool enabled;
    std::uint32_t interval;
    std::uint64_t generation;
    {
        std::lock_guard lock(lock_);
        enabled = enabled_;
        interval = interval_;
        generation = generation_;
    }
    if (!enabled || interval == 0) {
        qtimer_->stop();
        // Marks no generation as armed, so the next enabled Sync arms afresh.
        armed_generation_ = ~std::uint64_t{0};
        return;
    }
    // A repeated Sync for the same state, such as a queued call arriving after a direct one, keeps
    // the running period instead of restarting it.
    if (armed_generation_ == generation && qtimer_->isActive()) return;
    armed_generation_ = generation;
    // For example, interval 5000 at NowMs 1000 gives deadline 6000.
    deadline_ms_ = NowMs() + interval;
    Arm();
}

void TTimer::Arm() {
    // QTimer counts in int milliseconds; longer waits are run in pieces.
    const std::int64_t left = std::max<std::int64_t>(0, deadline_ms_ - NowMs());
    // An interval of 4294967295 ms is above INT_MAX, so the first wait is INT_MAX ms. Fired then
    // finds the deadline not yet reached and Arm waits for the rest. A deadline already passed
    // gives a wait of 0.
    qtimer_->start(static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
}

void TTimer::Fired() {
    // Woken before the deadline, as after a capped piece of a long wait: wait again for what is
    // left.
    if (NowMs() < deadline_ms_) {
        Arm();
        return;
    }
    bool current;
    std::uint32_t interval;
    {
        std::lock_guard lock(lock_);
        // The generation must still match the armed one. Otherwise a setter changed the state
        // after this period was armed.
        current = enabled_ && interval_ != 0 && generation_ == armed_generation_;
        interval = interval_;
    }
    // A change made on another thread whose queued call has not run yet wins.
    if (!current) {
        Sync();
        return;
    }
    // The next deadline counts from now, not from the last deadline, so a late firing shifts later
    // periods instead of catching up.
    deadline_ms_ = NowMs() + interval;
    Arm();
    vcl::Dispatch([this] { Timer(); });
}

void TTimer::Loaded() {
    TComponent::Loaded();
    // Properties set while loading made Sync return early; this call applies the final Enabled and
    // Interval.
    Changed();
}

bool TTimer::SetProperty(const std::string& name, const TPropValue& value, TReader& reader) {
    if (name == "Enabled") {
        SetEnabled(value.AsBoolean());
    } else if (name == "Interval") {
        const std::int64_t ms = value.AsInteger();
        // Values such as -1 or 4294967296 would not fit the uint32 interval and are rejected
        // rather than truncated.
        if (ms < 0 || ms > UINT32_MAX) throw EReadError("Invalid property value");
        SetInterval(static_cast<std::uint32_t>(ms));
    } else if (name == "OnTimer") {
        OnTimer = reader.Event<TNotifyEvent>(value);
    } else {
        return TComponent::SetProperty(name, value, reader);
    }
    return true;
}
