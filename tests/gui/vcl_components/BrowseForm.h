// A window laid out as the schema browser's main window: groups with and
// without popup menus, a data group with a label and a grid-sized child, a
// labelled interval field, a button, a timer and a save dialog.
#pragma once

#include <QWindow>

#include "gui/vcl/Fixture.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

// Its layout and handlers come entirely from the description, which the reader binds through
// DeclarePublished.
class TBrowseForm : public TForm {
  public:
    using TForm::TForm;
    // These stay null until construction reads the description and stores each component by its
    // declared name.
    TGroupBox* grp1 = nullptr;
    TLabel* lbl1 = nullptr;
    TGroupBox* grp2 = nullptr;
    TGroupBox* grp3 = nullptr;
    TEdit* edt1 = nullptr;
    TButton* btn1 = nullptr;
    TLabeledEdit* lbledt6 = nullptr;
    TPopupMenu* pm2 = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N1 = nullptr;
    TPopupMenu* pm4 = nullptr;
    TMenuItem* S1 = nullptr;
    TTimer* tmr1 = nullptr;
    TSaveDialog* dlgSave1 = nullptr;

    // Each handler appends its own name, so tests can check which events fired and in what order.
    std::vector<std::string> events;

    void grp1DblClick(TObject*) { events.push_back("grp1DblClick"); }
    void grp3Exit(TObject*) { events.push_back("grp3Exit"); }
    void btn1Click(TObject*) { events.push_back("btn1Click"); }
    void lbledt6Exit(TObject*) { events.push_back("lbledt6Exit"); }
    void tmr1Timer(TObject*) { events.push_back("tmr1Timer"); }
    void N2Click(TObject*) { events.push_back("N2Click"); }
    void N1Click(TObject*) { events.push_back("N1Click"); }
    void S1Click(TObject*) { events.push_back("S1Click"); }

  protected:
    // PopupMenu names a menu declared later in the description, which the reader resolves as it
    // does ActiveControl. The timer starts disabled, so tmr1Timer does not fire unless a test
    // enables it.
    const char* FormDescription() const override {
        return R"(
object Browse: TBrowseForm
  Caption = 'Browse'
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  AutoSize = True
  object grp1: TGroupBox
    Left = 0  Top = 172  Width = 777  Height = 377
    Caption = '数据表'
    PopupMenu = pm4
    TabOrder = 0
    OnDblClick = grp1DblClick
    object lbl1: TLabel
      Left = 600  Top = 0
      Caption = 'progress'
    end
  end
  object grp2: TGroupBox
    Left = 0  Top = 0  Width = 209  Height = 169
    Caption = '用户列表'
    TabOrder = 1
  end
  object grp3: TGroupBox
    Left = 207  Top = 0  Width = 250  Height = 169
    Caption = '用户数据表'
    PopupMenu = pm2
    TabOrder = 2
    OnExit = grp3Exit
    object edt1: TEdit
      Left = 3  Top = 140  Width = 100  Height = 21
      TabOrder = 0
    end
  end
  object btn1: TButton
    Left = 368  Top = 160  Width = 97  Height = 25
    Caption = 'btn1'
    TabOrder = 4
    OnClick = btn1Click
  end
  object lbledt6: TLabeledEdit
    Left = 288  Top = 164  Width = 73  Height = 21
    EditLabel.Width = 54
    EditLabel.Height = 13
    EditLabel.Caption = '左补偿:   '
    EditLabel.Layout = tlBottom
    EditLabel.Transparent = True
    LabelPosition = lpLeft
    TabOrder = 5
    Text = '1000'
    OnExit = lbledt6Exit
  end
  object pm2: TPopupMenu
    object N2: TMenuItem
      Caption = '添加此表到常用记录'
      OnClick = N2Click
    end
    object N1: TMenuItem
      Caption = '搜索关键字'
      OnClick = N1Click
    end
  end
  object pm4: TPopupMenu
    object S1: TMenuItem
      Caption = '保存数据到(&S)'
      OnClick = S1Click
    end
  end
  object tmr1: TTimer
    Enabled = False
    OnTimer = tmr1Timer
  end
  object dlgSave1: TSaveDialog
  end
end
)";
    }

    // Each name here must match the description: an object without a field fails to read, and so
    // does a handler name that is not declared.
    void DeclarePublished(TPublished& p) override {
        p.Field("grp1", grp1);
        p.Field("lbl1", lbl1);
        p.Field("grp2", grp2);
        p.Field("grp3", grp3);
        p.Field("edt1", edt1);
        p.Field("btn1", btn1);
        p.Field("lbledt6", lbledt6);
        p.Field("pm2", pm2);
        p.Field("N2", N2);
        p.Field("N1", N1);
        p.Field("pm4", pm4);
        p.Field("S1", S1);
        p.Field("tmr1", tmr1);
        p.Field("dlgSave1", dlgSave1);
        p.Method("grp1DblClick", &TBrowseForm::grp1DblClick);
        p.Method("grp3Exit", &TBrowseForm::grp3Exit);
        p.Method("btn1Click", &TBrowseForm::btn1Click);
        p.Method("lbledt6Exit", &TBrowseForm::lbledt6Exit);
        p.Method("tmr1Timer", &TBrowseForm::tmr1Timer);
        p.Method("N2Click", &TBrowseForm::N2Click);
        p.Method("N1Click", &TBrowseForm::N1Click);
        p.Method("S1Click", &TBrowseForm::S1Click);
    }
};

// Shows a TBrowseForm for each test and removes it afterwards.
class BrowseTest : public VclTest {
  protected:
    void SetUp() override {
        VclTest::SetUp();
        form = NewForm<TBrowseForm>(Application);
        // The form is shown and activated before each test body runs.
        ShowActive(form);
    }
    void TearDown() override {
        // Deleting the form before the base TearDown removes it before the fixture finishes.
        delete form;
        VclTest::TearDown();
    }

    // Mouse input through the window, as the window system delivers it, so Qt
    // makes context-menu and double-click events the way it does for a user.
    static QPoint InWindow(QWidget* widget, QPoint local) {
        // The point is mapped into window coordinates because the click is sent to the top-level
        // QWindow, not to the widget.
        return widget->mapTo(widget->window(), local);
    }
    static void RightClick(QWidget* widget, QPoint local) {
        // Because the click goes through the window handle, Qt builds the context-menu event from
        // the right button itself.
        QTest::mouseClick(widget->window()->windowHandle(), Qt::RightButton, {},
                          InWindow(widget, local));
    }
    static void DoubleClick(QWidget* widget, QPoint local) {
        // Sending a double-click through the window handle lets Qt produce the double-click event,
        // which in this form reaches grp1DblClick.
        QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                           InWindow(widget, local));
    }

    TBrowseForm* form = nullptr;
};
