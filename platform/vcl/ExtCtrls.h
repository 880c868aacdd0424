// More controls and components: the edit with a label attached and the timer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "vcl/StdCtrls.h"

class QTimer;
class TLabeledEdit;

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// The label of a TLabeledEdit: it lives in the edit's parent and follows the
// edit wherever the edit goes.
class TBoundLabel : public TLabel {
  public:
    explicit TBoundLabel(TLabeledEdit* edit);
    ~TBoundLabel() override;

  protected:
    void ApplyState() override;

  private:
    friend class TLabeledEdit;
    TLabeledEdit* edit_;
};

// A single-line edit with a label beside it: LabelPosition says on which side,
// LabelSpacing how many pixels lie between the two. The label shows and hides,
// and is enabled, with the edit. In descriptions: EditLabel.Caption = '...'.
class TLabeledEdit : public TEdit {
  public:
    explicit TLabeledEdit(TComponent* owner);
    ~TLabeledEdit() override;

    TBoundLabel* EditLabel() const { return label_; }
    TLabelPosition LabelPosition() const { return label_position_; }
    void SetLabelPosition(TLabelPosition position);
    int LabelSpacing() const { return label_spacing_; }
    void SetLabelSpacing(int spacing);

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    void ApplyState() override;

  private:
    friend class TBoundLabel;
    // Moves the label next to the edit; main thread.
    void PlaceLabel();

    TBoundLabel* label_;
    std::atomic<TLabelPosition> label_position_{lpAbove};
    std::atomic<int> label_spacing_{3};
};

// Fires OnTimer on the main thread every Interval milliseconds while Enabled.
// Switching on waits one full interval before the first tick; switching on
// while on, or setting the interval it already has, changes nothing; a new
// interval while on starts the wait again. Interval 0 stays on but never ticks.
// Enabled and Interval may be set from any thread.
class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const;
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const;
    void SetInterval(std::uint32_t interval);

    TNotifyEvent OnTimer;
    // Runs OnTimer, as each tick does.
    virtual void Timer();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;
    void Loaded() override;

  private:
    void Changed();
    void Sync();
    void Arm();
    void Fired();

    mutable std::mutex lock_;
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    std::uint64_t generation_ = 0;  // counts the changes that start the wait again

    // Main thread only.
    QTimer* qtimer_;
    std::uint64_t armed_generation_ = ~std::uint64_t{0};
    std::int64_t deadline_ms_ = 0;
};
