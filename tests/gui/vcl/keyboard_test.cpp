// Keys as the user presses them: key-press events of edits, Enter and Space on
// buttons, accelerators, Escape, and the Tab cycle.
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "Fixture.h"

namespace {

// Each test gets a fresh TTestForm that is already shown and active, so every test starts with
// edt1 focused.
class KeyboardTest : public VclTest {
  protected:
    void SetUp() override {
        VclTest::SetUp();
        form.reset(NewForm<TTestForm>(Application));
        ShowActive(form.get());
    }
    void TearDown() override {
        // The form is destroyed before the base fixture tears down.
        form.reset();
        VclTest::TearDown();
    }
    // W is shorthand for the widget of a control.
    static QWidget* W(TControl* c) { return vcl::WidgetOf(c); }

    std::unique_ptr<TTestForm> form;
};

TEST_F(KeyboardTest, FirstActivationFocusesFirstControlInTabOrder) {
    // On the first activation, focus and ActiveControl go to the control that is first in tab
    // order.
    EXPECT_EQ(FocusedControl(), form->edt1);
    EXPECT_EQ(form->ActiveControl(), form->edt1);
}

TEST_F(KeyboardTest, TabCyclesInTabOrderAndWraps) {
    // Declared out of order in the description; TabOrder decides.
    std::vector<TControl*> expected = {form->edt2, form->edt3, form->btn1,
                                       form->btn2, form->edt1, form->edt2};
    for (TControl* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(FocusedControl(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControl(), form->edt1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedControl(), form->btn2);
}

TEST_F(KeyboardTest, EnterReachesKeyPressAsThirteenAndTheHandlerMayMoveFocus) {
    form->on_key = [&](char& key) {
        // Enter reaches OnKeyPress as 13, and the handler can move focus while it runs.
        if (key == 13) form->edt2->SetFocus();
    };
    QTest::keyClick(W(form->edt1), Qt::Key_Return);
    // edt2 has no OnKeyPress handler, so the keys list stays {13}.
    QTest::keyClick(W(form->edt2), Qt::Key_Enter, Qt::KeypadModifier);  // no handler on edt2
    EXPECT_EQ(form->keys, std::vector<int>{13});
    EXPECT_EQ(FocusedControl(), form->edt2);
    // Keypad Enter also arrives as 13.
    QTest::keyClick(W(form->edt1), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->keys, (std::vector<int>{13, 13}));
    // Enter in an edit presses no button and leaves the text alone.
    EXPECT_EQ(form->edt1->Text(), "127.0.0.1");
    // Enter in an edit does not press a button, so only the "create" event is present.
    EXPECT_TRUE(form->events == std::vector<std::string>{"create"});
}

TEST_F(KeyboardTest, KeyPressMayChangeOrSwallowTheCharacter) {
    form->edt1->SetText("");
    // The handler rewrites 'a' to 'b' and swallows 'x' by setting it to 0.
    form->on_key = [](char& key) {
        if (key == 'a') key = 'b';
        if (key == 'x') key = 0;
    };
    QTest::keyClicks(W(form->edt1), "axc");
    EXPECT_EQ(form->edt1->Text(), "bc");
    EXPECT_EQ(static_cast<QLineEdit*>(W(form->edt1))->text(), "bc");
    // The keys list holds the characters as they arrived, before the handler changed them.
    EXPECT_EQ(form->keys, (std::vector<int>{'a', 'x', 'c'}));
    // Backspace and Escape are characters too.
    QTest::keyClick(W(form->edt1), Qt::Key_Backspace);
    QTest::keyClick(W(form->edt1), Qt::Key_Escape);
    EXPECT_EQ(form->edt1->Text(), "b");
    // Backspace (8) deletes the 'c'. Escape (27) reaches the handler but leaves the text alone.
    EXPECT_EQ(form->keys, (std::vector<int>{'a', 'x', 'c', 8, 27}));
}

TEST_F(KeyboardTest, DoubleByteCharacterArrivesAsItsCodePageBytes) {
    form->edt1->SetText("");
    // One key event carrying a double-byte character gives two OnKeyPress calls: lead byte, then
    // trail byte, each as an unsigned value.
    QTest::sendKeyEvent(QTest::Click, W(form->edt1), Qt::Key_unknown, QString::fromUtf8("数"),
                        Qt::NoModifier);
    const AnsiString shu = "数"_a;
    ASSERT_EQ(shu.size(), 2u);
    EXPECT_EQ(form->keys, (std::vector<int>{static_cast<unsigned char>(shu[0]),
                                            static_cast<unsigned char>(shu[1])}));
    EXPECT_EQ(form->edt1->Text(), shu);
    // A handler that turns the trail byte into another keeps the edit in code page 936.
    const AnsiString ju = "据"_a;
    // The handler maps both bytes of the first character to the bytes of the second, so the edit
    // appends that character instead.
    form->on_key = [&](char& key) {
        if (key == shu[0])
            key = ju[0];
        else if (key == shu[1])
            key = ju[1];
    };
    QTest::sendKeyEvent(QTest::Click, W(form->edt1), Qt::Key_unknown, QString::fromUtf8("数"),
                        Qt::NoModifier);
    EXPECT_EQ(form->edt1->Text(), shu + ju);
}

TEST_F(KeyboardTest, FailingKeyPressHandlerShowsErrorAndConsumesTheKey) {
    form->edt1->SetText("");
    form->on_key = [](char&) { throw Exception("bad key"); };
    QTest::keyClick(W(form->edt1), Qt::Key_Q);
    // A throwing handler consumes the key: nothing is typed and the error box shows the message
    // with a stop.
    EXPECT_EQ(form->edt1->Text(), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "bad key.");
}

TEST_F(KeyboardTest, FocusedButtonIsPressedByPlainEnterAndSpace) {
    form->btn1->SetFocus();
    QTest::keyClick(W(form->btn1), Qt::Key_Return);
    QTest::keyClick(W(form->btn1), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(W(form->btn1), Qt::Key_Space);
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "btn1", "btn1", "btn1"}));
    // Return with Shift, Ctrl or Alt does not press the button, so the count stays at 4.
    for (auto mod : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(W(form->btn1), Qt::Key_Return, mod);
    }
    EXPECT_EQ(form->events.size(), 4u);
}

TEST_F(KeyboardTest, AcceleratorsPressTheirButton) {
    // Alt+L and Alt+C match the '&' letters in the two button captions.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "btn1"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(form->events.back(), "btn2");
    // A button takes no characters: the plain letter is its window's accelerator.
    form->btn2->SetFocus();
    // A focused button takes no characters, so the plain L acts as the window's accelerator for
    // btn1.
    QTest::keyClick(W(form->btn2), Qt::Key_L);
    EXPECT_EQ(form->events.back(), "btn1");
    // In an edit the letter is only typed.
    form->edt1->SetFocus();
    // In an edit the C is only typed, so no button event is added and focus stays.
    QTest::keyClick(W(form->edt1), Qt::Key_C);
    EXPECT_EQ(form->events.size(), 4u);
    EXPECT_EQ(FocusedControl(), form->edt1);
}

TEST_F(KeyboardTest, EscapePressesNothingAndDoesNotClose) {
    // Escape in edits and on a button presses nothing and leaves the window open.
    for (TWinControl* c : std::vector<TWinControl*>{form->edt1, form->edt3, form->btn1}) {
        c->SetFocus();
        QTest::keyClick(W(c), Qt::Key_Escape);
    }
    EXPECT_TRUE(form->events == std::vector<std::string>{"create"});
    EXPECT_TRUE(W(form.get())->isVisible());
    EXPECT_TRUE(form->Visible());
}

TEST_F(KeyboardTest, PasswordEditShowsAStarPerCharacter) {
    QTest::keyClicks(W(form->edt3), "abc");
    auto* line = static_cast<QLineEdit*>(W(form->edt3));
    EXPECT_EQ(line->displayText(), "***");
    EXPECT_EQ(form->edt3->Text(), "abc");
    // A password character of 0 shows the plain text.
    form->edt3->SetPasswordChar(0);
    EXPECT_EQ(line->displayText(), "abc");
}

TEST_F(KeyboardTest, SetFocusOnHiddenFormFails) {
    form->Hide();
    // SetFocus on a control of a hidden form throws EInvalidOperation.
    EXPECT_THROW(form->edt2->SetFocus(), EInvalidOperation);
}

}  // namespace
