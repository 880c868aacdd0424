// Windows and controls: closing and hiding, auto-size, frame, label layout,
// exact caption bytes and captions written from another thread.
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <thread>

#include "Fixture.h"

namespace {

// Each test may fill main and other. TearDown deletes both, and deleting a null pointer does
// nothing, so unused slots are fine.
class FormTest : public VclTest {
  protected:
    void TearDown() override {
        delete main;
        delete other;
        VclTest::TearDown();
    }
    // The first form created becomes the main form.
    void CreateBoth() {
        Application->CreateForm(main);
        Application->CreateForm(other);
        // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
        // running after a failure here.
        ASSERT_EQ(Application->MainForm(), main);
    }

    TTestForm* main = nullptr;
    TTestForm* other = nullptr;
};

TEST_F(FormTest, CloseBoxAndAltF4OfTheMainFormEndTheProgram) {
    CreateBoth();
    ShowActive(main);
    // QWidget::close sends the same close event that the window manager's close box produces.
    vcl::WidgetOf(main)->close();  // what the window manager's close box does
    // The "close" entry comes from the form's OnClose. Since main is the main form, closing it
    // terminates the application.
    EXPECT_EQ(main->events, (std::vector<std::string>{"create", "close"}));
    EXPECT_TRUE(Application->Terminated());

    delete main;
    // Deleting main and resetting the application clears Terminated. Without this the second
    // CreateForm would construct nothing.
    Application->ResetForTesting();
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    ShowActive(main);
    // Alt+F4 goes to the focused widget and must reach the window as a close.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(main->events.back(), "close");
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormTest, CloseActionNoneKeepsTheMainFormRunning) {
    CreateBoth();
    ShowActive(main);
    // With caNone the close is refused, so the form neither hides nor terminates the program.
    main->close_action = caNone;
    main->Close();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(main->Visible());
}

TEST_F(FormTest, OtherFormsHideOnCloseAndHidingTheMainFormEndsNothing) {
    CreateBoth();
    ShowActive(other);
    // Closing a non-main form hides it: both the library's Visible flag and the widget turn off.
    vcl::WidgetOf(other)->close();
    EXPECT_EQ(other->events.back(), "close");
    EXPECT_FALSE(other->Visible());
    EXPECT_FALSE(vcl::WidgetOf(other)->isVisible());
    EXPECT_FALSE(Application->Terminated());

    ShowActive(main);
    // Hiding the main form, unlike closing it, does not terminate.
    main->Hide();
    EXPECT_FALSE(vcl::WidgetOf(main)->isVisible());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(FormTest, ButtonHandlerClosingTheMainFormEndsTheProgram) {
    CreateBoth();
    ShowActive(main);
    // Close is called from inside a click handler, while the button event is still being
    // delivered.
    main->on_click = [this] { main->Close(); };
    QTest::mouseClick(vcl::WidgetOf(main->btn1), Qt::LeftButton);
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormTest, AutoSizeFitsTheClientAreaToTheChildren) {
    // NewForm does not register a main form. The fixture's TearDown still deletes it.
    main = NewForm<TTestForm>(Application);
    // The client size is fitted to the children before the window is shown, and showing it keeps
    // that size.
    EXPECT_EQ(main->ClientWidth(), 249);
    EXPECT_EQ(main->ClientHeight(), 216);
    ShowActive(main);
    EXPECT_EQ(vcl::WidgetOf(main)->size(), QSize(249, 216));
    // Making grp2 60 high moves the fitted height from 216 to 227.
    main->grp2->SetHeight(60);
    EXPECT_EQ(main->ClientHeight(), 227);
    main->grp2->SetVisible(false);
    // A hidden child is left out of the fit, so the height drops to 167.
    EXPECT_EQ(main->ClientHeight(), 167);
}

TEST_F(FormTest, FrameFontAndLabelFollowTheDescription) {
    main = NewForm<TTestForm>(Application);
    QWidget* w = vcl::WidgetOf(main);
    Qt::WindowFlags flags = w->windowFlags();
    // The frame offers only the close button; minimize and maximize are absent.
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("登录窗口"));
    // The widget uses pixel size 11, while the library reports the same font as point size 8.
    EXPECT_EQ(w->font().pixelSize(), 11);
    // The window background takes the application palette's Button colour, not its Window colour.
    EXPECT_EQ(w->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(main->Font().Size(), 8);

    auto* label = static_cast<QLabel*>(vcl::WidgetOf(main->Label1));
    EXPECT_EQ(label->geometry(), QRect(7, 22, 63, 13));
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(label->layoutDirection(), Qt::LeftToRight);  // not a right-to-left locale
    EXPECT_EQ(static_cast<QGroupBox*>(vcl::WidgetOf(main->grp1))->title(),
              QString::fromUtf8("数据库连接设置"));
    EXPECT_EQ(vcl::WidgetOf(main->edt2)->geometry(), QRect(72, 48, 169, 21));
    EXPECT_EQ(static_cast<QPushButton*>(vcl::WidgetOf(main->btn1))->text(),
              QString::fromUtf8("登录(&L)"));
    // Building the form with NewForm does not show it.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(FormTest, FontsNameOnlyInstalledFacesAndShareTheApplicationFont) {
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    struct Case {
        AnsiString face;
        QString first;
    } cases[] = {
        {"MS Sans Serif", cjk},  // no such font here: straight to the CJK faces
        {vcl::FromQString(installed.value(0)), installed.value(0)},
        {"", cjk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // A case that expects the CJK face first is skipped if the named face is actually
        // installed, because then the named face would come first.
        if (c.first == cjk && installed.contains(vcl::ToQString(c.face), Qt::CaseInsensitive))
            continue;
        QFont font;
        vcl::SetFontFace(font, c.face);
        EXPECT_EQ(font.families().value(0), c.first);
        // The CJK face appears exactly once in the family list, even when the named face is that
        // CJK face itself.
        EXPECT_EQ(font.families().count(cjk), 1);
    }
    // Widgets that lay out text before they take their window's font use the
    // application font: the class library's default, as the window's is.
    main = NewForm<TTestForm>(Application);
    EXPECT_EQ(QApplication::font(), vcl::WidgetOf(main)->font());
}

TEST_F(FormTest, ScreenCenterPlacesTheWindowInTheMiddle) {
    main = NewForm<TTestForm>(Application);
    ShowActive(main);
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect g = vcl::WidgetOf(main)->geometry();
    // A tolerance of one pixel allows for rounding when an odd width or height is halved.
    EXPECT_LE(std::abs(g.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(g.center().y() - screen.center().y()), 1);
}

TEST_F(FormTest, CaptionBytesAreKeptEvenWhenCutInACharacter) {
    main = NewForm<TTestForm>(Application);
    // Three double-byte characters make six bytes. Cutting at five keeps two whole characters and
    // the lead byte of the third.
    const AnsiString cut = ("数据表"_a).substr(0, 5);  // ends in a lone lead byte
    main->grp1->SetCaption(cut);
    main->edt1->SetText(cut);
    // The getters return the five bytes unchanged. Only the widget shows the lone lead byte as
    // U+FFFD.
    EXPECT_EQ(main->grp1->Caption(), cut);
    EXPECT_EQ(main->edt1->Text(), cut);
    EXPECT_EQ(static_cast<QGroupBox*>(vcl::WidgetOf(main->grp1))->title(),
              QString::fromUtf8("数据\uFFFD"));
    // The caption read from the description is its code page 936 bytes.
    EXPECT_EQ(main->Caption(), "登录窗口"_a);
    EXPECT_EQ(main->btn2->Caption(), "取消(&C)"_a);
}

TEST_F(FormTest, CaptionSetFromAnotherThreadReachesTheWidget) {
    main = NewForm<TTestForm>(Application);
    const AnsiString last = "数据表：ABC.T 12"_a;
    // The worker sets 201 captions and one text off the GUI thread.
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) main->grp1->SetCaption("x" + std::to_string(i));
        main->grp1->SetCaption(last);
        main->edt2->SetText("2000");
    });
    worker.join();
    // After join, Caption() already returns the last value. The widget only catches up once the
    // GUI thread processes the update.
    EXPECT_EQ(main->grp1->Caption(), last);  // the state at once
    auto* group = static_cast<QGroupBox*>(vcl::WidgetOf(main->grp1));
    // QTRY_COMPARE spins the event loop until the title matches or the timeout expires.
    QTRY_COMPARE(group->title(), QString::fromUtf8("数据表：ABC.T 12"));
    QTRY_COMPARE(static_cast<QLineEdit*>(vcl::WidgetOf(main->edt2))->text(), QString("2000"));
}

TEST_F(FormTest, TypingUpdatesTheControlText) {
    main = NewForm<TTestForm>(Application);
    ShowActive(main);
    main->edt2->SetFocus();  // keyboard focus selects the text
    // Because focus selected the existing text, typing "77" replaces it instead of appending.
    QTest::keyClicks(vcl::WidgetOf(main->edt2), "77");
    EXPECT_EQ(main->edt2->Text(), "77");
}

}  // namespace
