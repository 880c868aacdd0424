// The labelled edit: where its label sits and how it follows the edit; OnExit
// as the focus leaves a control (and the group around it) for another one.
#include <QLabel>
#include <QLineEdit>

#include "BrowseForm.h"

namespace {

using LabeledEditTest = BrowseTest;

TEST_F(LabeledEditTest, LabelSitsLeftOfTheFieldWithItsTextAtTheBottom) {
    TBoundLabel* label = form->lbledt6->EditLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), "左补偿:   "_a);
    EXPECT_EQ(label->Caption().size(), 10u);
    EXPECT_EQ(label->Parent(), form);
    EXPECT_EQ(form->lbledt6->Text(), "1000");
    EXPECT_GT(label->Width(), 20);  // sized to its text
    EXPECT_EQ(label->Left() + label->Width() + 3, 288);
    EXPECT_EQ(label->Top(), 164 + (21 - label->Height()) / 2);

    auto* view = static_cast<QLabel*>(vcl::WidgetOf(label));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->text(), QString::fromUtf8("左补偿:   "));
    EXPECT_EQ(view->alignment() & Qt::AlignVertical_Mask, Qt::AlignBottom);
    EXPECT_FALSE(view->autoFillBackground());  // transparent
    EXPECT_EQ(view->geometry(),
              QRect(label->Left(), label->Top(), label->Width(), label->Height()));
    // A plain label is opaque unless told otherwise.
    EXPECT_TRUE(vcl::WidgetOf(form->lbl1)->autoFillBackground());
}

TEST_F(LabeledEditTest, LabelFollowsTheFieldItsCaptionAndItsVisibility) {
    TLabeledEdit* edit = form->lbledt6;
    TBoundLabel* label = edit->EditLabel();
    edit->SetBounds(300, 100, 73, 21);
    EXPECT_EQ(label->Left() + label->Width() + 3, 300);
    EXPECT_EQ(label->Top(), 100 + (21 - label->Height()) / 2);

    const int old_width = label->Width();
    label->SetCaption("a much longer caption than before");
    EXPECT_GT(label->Width(), old_width);
    EXPECT_EQ(label->Left() + label->Width() + 3, 300);

    struct Case {
        TLabelPosition position;
        int spacing;
        int left, top;  // expected, from the label's size
    };
    const int w = label->Width(), h = label->Height();
    for (const Case& c : {Case{lpAbove, 3, 300, 100 - h - 3}, Case{lpBelow, 5, 300, 100 + 21 + 5},
                          Case{lpRight, 2, 300 + 73 + 2, 100 + (21 - h) / 2},
                          Case{lpLeft, 0, 300 - w, 100 + (21 - h) / 2}}) {
        edit->SetLabelSpacing(c.spacing);
        edit->SetLabelPosition(c.position);
        EXPECT_EQ(label->Left(), c.left) << c.position;
        EXPECT_EQ(label->Top(), c.top) << c.position;
    }

    edit->Hide();
    EXPECT_FALSE(label->Visible());
    EXPECT_FALSE(vcl::WidgetOf(label)->isVisible());
    edit->Show();
    EXPECT_TRUE(vcl::WidgetOf(label)->isVisible());
    edit->SetEnabled(false);
    EXPECT_FALSE(label->Enabled());
}

TEST_F(LabeledEditTest, ExitFiresWhenTabOrAClickMovesTheFocusAway) {
    // The window starts with the focus in grp3's edit.
    ASSERT_EQ(FocusedControl(), form->edt1);
    form->lbledt6->SetFocus();
    EXPECT_EQ(form->events, std::vector<std::string>{"grp3Exit"});
    form->events.clear();
    QTest::keyClicks(vcl::WidgetOf(form->lbledt6), "5");
    EXPECT_TRUE(form->events.empty());  // typing is not leaving
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), form->edt1);  // wraps to the first control
    EXPECT_EQ(form->events, std::vector<std::string>{"lbledt6Exit"});

    // Leaving an edit inside a group leaves the group too; the click comes after.
    form->events.clear();
    QTest::mouseClick(vcl::WidgetOf(form->btn1), Qt::LeftButton);
    EXPECT_EQ(form->events, (std::vector<std::string>{"grp3Exit", "btn1Click"}));

    // The button click sees the interval field already left.
    form->events.clear();
    form->lbledt6->SetFocus();
    QTest::mouseClick(vcl::WidgetOf(form->btn1), Qt::LeftButton);
    EXPECT_EQ(form->events, (std::vector<std::string>{"lbledt6Exit", "btn1Click"}));
    EXPECT_EQ(form->lbledt6->Text(), "5");
}

TEST_F(LabeledEditTest, AnotherWindowTakingTheFocusIsNoExit) {
    form->lbledt6->SetFocus();
    form->events.clear();
    std::unique_ptr<TTestForm> other(NewForm<TTestForm>(Application));
    ShowActive(other.get());
    EXPECT_NE(FocusedControl(), form->lbledt6);
    ShowActive(form);
    EXPECT_EQ(FocusedControl(), form->lbledt6);
    EXPECT_TRUE(form->events.empty());
}

}  // namespace
