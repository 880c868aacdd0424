// Popup menus of group boxes (also through children that do not answer a
// right-click), menu item commands and double-clicks on a group's own surface.
#include <QAction>
#include <QMenu>
#include <QTableView>

#include "BrowseForm.h"
#include "vcl/FormReader.h"

namespace {

// Gives the popup that is open now as a QMenu, or null when none is open, so a null result means
// the right-click opened nothing.
QMenu* ShownMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Keeps the order of the menu's actions, so comparing against a list checks both which items are
// shown and their order.
QStringList Texts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// Closes the top popup until none is left, so a menu still open from one case cannot be taken for
// the next case's menu.
void CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

using MenuTest = BrowseTest;

TEST_F(MenuTest, RightClickInsideAGroupOpensItsMenuUnlessAChildAnswers) {
    form->grp3->OnExit = nullptr;  // the views below take the focus when clicked
    // Children that ignore the right-click, as a grid does: a plain widget and a
    // scrolling view (the event starts at its viewport).
    auto* plain = new QWidget(vcl::WidgetOf(form->grp3));
    plain->setGeometry(3, 16, 120, 60);
    plain->show();
    auto* view = new QTableView(vcl::WidgetOf(form->grp1));
    view->setGeometry(8, 16, 400, 300);
    view->show();

    const QStringList pm2 = {QString::fromUtf8("添加此表到常用记录"),
                             QString::fromUtf8("搜索关键字")};
    const QStringList pm4 = {QString::fromUtf8("保存数据到(&S)")};
    // where names the case in failure messages, menu is the objectName expected of the menu that
    // opens, items are its texts in order, and group is the control whose menu it should be.
    struct Case {
        const char* where;
        QWidget* widget;
        QPoint at;
        const char* menu;  // nullptr: no menu
        QStringList items;
        TControl* group;
    } cases[] = {
        {"grp3 caption line", vcl::WidgetOf(form->grp3), {150, 4}, "pm2", pm2, form->grp3},
        {"grp3 frame", vcl::WidgetOf(form->grp3), {246, 100}, "pm2", pm2, form->grp3},
        {"plain child of grp3", plain, {50, 30}, "pm2", pm2, form->grp3},
        {"table view in grp1", view->viewport(), {100, 100}, "pm4", pm4, form->grp1},
        {"label in grp1", vcl::WidgetOf(form->lbl1), {2, 2}, "pm4", pm4, form->grp1},
        {"grp2 without menu", vcl::WidgetOf(form->grp2), {100, 80}, nullptr, {}, nullptr},
    };
    // Each case closes its menu before the next right-click, so ShownMenu only ever sees the menu
    // of the current click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        RightClick(c.widget, c.at);
        QMenu* menu = ShownMenu();
        if (!c.menu) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), c.menu);
        EXPECT_EQ(Texts(menu), c.items);
        // The menu's PopupComponent is the group even when a child was clicked, so a handler can
        // tell which group the menu came from.
        TPopupMenu* owner = c.group->PopupMenu();
        EXPECT_EQ(owner->PopupComponent(), c.group);
        CloseMenus();
    }
    // Opening and closing the menus ran no handler and caused no exit.
    EXPECT_TRUE(form->events.empty());

    // A plain child of the group without a menu opens nothing either.
    auto* in_grp2 = new QWidget(vcl::WidgetOf(form->grp2));
    in_grp2->setGeometry(4, 16, 201, 145);
    in_grp2->show();
    RightClick(in_grp2, {50, 50});
    EXPECT_EQ(ShownMenu(), nullptr);
}

TEST_F(MenuTest, ChosenItemsRunTheirHandlersByMouseAndByAccessKey) {
    RightClick(vcl::WidgetOf(form->grp3), {150, 4});
    QMenu* menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    // The second item of pm2, whose handler records N1Click.
    QAction* n1 = menu->actions().at(1);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(n1).center());
    EXPECT_EQ(form->events, std::vector<std::string>{"N1Click"});
    EXPECT_EQ(ShownMenu(), nullptr);

    RightClick(vcl::WidgetOf(form->grp1), {4, 100});
    menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    // S picks the item whose caption marks S as its access key (保存数据到(&S)); events were not
    // cleared, so N1Click stays first.
    QTest::keyClick(menu, Qt::Key_S);
    EXPECT_EQ(form->events, (std::vector<std::string>{"N1Click", "S1Click"}));

    // A failing command shows the standard error box and the program goes on.
    form->N2->OnClick = [](TObject*) { throw Exception("no table"); };
    RightClick(vcl::WidgetOf(form->grp3), {150, 4});
    menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().at(0)).center());
    // The message box shows the exception's text with a full stop added: "no table" becomes "no
    // table.".
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "no table.");
}

TEST_F(MenuTest, MenuShowsCurrentItemsAndAMenuThatGoesAwayIsForgotten) {
    form->N2->SetVisible(false);
    form->N1->SetCaption("-");
    form->N1->SetVisible(true);
    auto* extra = new TMenuItem(form);
    extra->SetCaption("x&y");
    form->pm2->Items()->Add(extra);
    RightClick(vcl::WidgetOf(form->grp3), {150, 4});
    QMenu* menu = ShownMenu();
    ASSERT_NE(menu, nullptr);
    // The hidden N2 is left out, N1 with the caption "-" becomes a separator, and the item added
    // last comes last, which gives two actions.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions().at(0)->isSeparator());
    EXPECT_EQ(menu->actions().at(1)->text(), "x&y");
    CloseMenus();

    // Deleting the menu also clears grp3's reference to it, so the next right-click finds no menu.
    delete form->pm2;
    EXPECT_EQ(form->grp3->PopupMenu(), nullptr);
    RightClick(vcl::WidgetOf(form->grp3), {150, 4});
    EXPECT_EQ(ShownMenu(), nullptr);
}

TEST_F(MenuTest, DoubleClickCountsOnlyOnTheGroupsOwnSurface) {
    form->grp3->OnExit = nullptr;  // the grid takes the focus when clicked
    auto* grid = new QTableView(vcl::WidgetOf(form->grp1));  // where the data grid lies
    grid->setGeometry(8, 16, 761, 353);
    grid->show();
    QWidget* group = vcl::WidgetOf(form->grp1);

    // Double-clicks on the grid's viewport and on the label are not passed on to the group.
    DoubleClick(grid->viewport(), {100, 100});
    DoubleClick(vcl::WidgetOf(form->lbl1), {2, 2});
    EXPECT_TRUE(form->events.empty());

    // The grid covers x 8 to 769 and y 16 to 369; y 5 lies above it, x 3 to its left and y 373
    // below it, so all three points are on the group itself.
    DoubleClick(group, {200, 5});    // caption line
    DoubleClick(group, {3, 200});    // left frame
    DoubleClick(group, {400, 373});  // bottom frame
    EXPECT_EQ(form->events, std::vector<std::string>(3, "grp1DblClick"));
}

TEST_F(MenuTest, MenuDescriptionsThatDoNotFitFailToLoad) {
    // Takes its form text from the description field, so each case loads a different text through
    // Construct; DeclarePublished ties the object names in that text to the fields.
    class TMenuProbe : public TForm {
      public:
        using TForm::TForm;
        std::string description;
        TGroupBox* grp = nullptr;
        TPopupMenu* pm = nullptr;
        TMenuItem* N9 = nullptr;

      protected:
        const char* FormDescription() const override { return description.c_str(); }
        void DeclarePublished(TPublished& p) override {
            p.Field("grp", grp);
            p.Field("pm", pm);
            p.Field("N9", N9);
        }
    };
    struct Case {
        std::string description;
        std::string message;
    } cases[] = {
        {"object P: TMenuProbe\n object grp: TGroupBox\n end\n object pm: TPopupMenu\n end\n"
         " object N9: TMenuItem\n end\nend\n",
         "Line 6: Menu item N9 has no menu"},
        {"object P: TMenuProbe\n object grp: TGroupBox\n  PopupMenu = grp\n end\n"
         " object pm: TPopupMenu\n  object N9: TMenuItem\n  end\n end\nend\n",
         "Line 3: Error reading P.grp.PopupMenu: Invalid property value"},
    };
    for (const Case& c : cases) {
        TMenuProbe probe(Application);
        probe.description = c.description;
        try {
            probe.Construct();
            // Reaching this line means the text loaded without an EReadError.
            ADD_FAILURE() << "no error for: " << c.description;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
