// Widgets made on first need: a window's widgets appear together when one is
// asked for, carry the state set before, and controls joining later get theirs.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <thread>

#include "Fixture.h"

namespace {

using LazyView = VclTest;

TEST_F(LazyView, HiddenWindowMakesAllItsWidgetsWithTheStateSetBefore) {
    std::unique_ptr<TTestForm> form(NewForm<TTestForm>(Application));
    for (TControl* c : std::initializer_list<TControl*>{form.get(), form->grp1, form->Label1,
                                                        form->edt1, form->btn2}) {
        EXPECT_EQ(c->ExistingWidget(), nullptr) << c->Name();
    }
    form->edt1->SetText("abc");
    form->edt2->SetEnabled(false);
    form->edt3->SetBounds(70, 80, 90, 20);
    std::thread worker([&] { form->grp1->SetCaption("线程"_a); });
    worker.join();

    // Asking for one widget makes those of the whole window, each in its parent's.
    auto* edit = qobject_cast<QLineEdit*>(vcl::WidgetOf(form->edt1));
    ASSERT_NE(edit, nullptr);
    QWidget* window = form->ExistingWidget();
    ASSERT_NE(window, nullptr);
    auto* group = qobject_cast<QGroupBox*>(form->grp1->ExistingWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(edit->parentWidget(), group);
    EXPECT_EQ(group->parentWidget(), window);
    EXPECT_EQ(form->btn2->ExistingWidget()->parentWidget(), form->grp2->ExistingWidget());

    EXPECT_EQ(edit->text(), "abc");
    EXPECT_FALSE(vcl::WidgetOf(form->edt2)->isEnabled());
    EXPECT_EQ(vcl::WidgetOf(form->edt3)->geometry(), QRect(70, 80, 90, 20));
    EXPECT_EQ(group->title(), vcl::ToQString("线程"_a));
    EXPECT_EQ(qobject_cast<QLabel*>(vcl::WidgetOf(form->Label1))->text(),
              vcl::ToQString("主机地址:"_a));
    // The window's font reached widgets made after it.
    EXPECT_EQ(edit->font().families(), window->font().families());
    EXPECT_EQ(window->font().families(), vcl::FontFamilies("MS Sans Serif"));
    EXPECT_EQ(window->font().pixelSize(), 11);
}

TEST_F(LazyView, ControlsJoiningAWindowGetWidgetsEitherWay) {
    std::unique_ptr<TTestForm> shown(NewForm<TTestForm>(Application));
    ShowActive(shown.get());
    auto* late = new TEdit(shown.get());
    late->SetParent(shown->grp1);
    late->SetText("late");
    ASSERT_NE(late->ExistingWidget(), nullptr);
    EXPECT_EQ(late->ExistingWidget()->parentWidget(), shown->grp1->ExistingWidget());
    EXPECT_TRUE(late->ExistingWidget()->isVisible());
    EXPECT_EQ(qobject_cast<QLineEdit*>(late->ExistingWidget())->text(), "late");

    // A control whose widget exists, moved into a window without any.
    std::unique_ptr<TTestForm> hidden(NewForm<TTestForm>(Application));
    auto* moved = new TEdit(hidden.get());
    QWidget* own = vcl::WidgetOf(moved);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(hidden->ExistingWidget(), nullptr);
    moved->SetParent(hidden->grp2);
    EXPECT_EQ(vcl::WidgetOf(moved), own);
    EXPECT_EQ(own->parentWidget(), hidden->grp2->ExistingWidget());
    EXPECT_NE(hidden->edt1->ExistingWidget(), nullptr);
}

}  // namespace
