// Shared parts of the component library's gui tests: a login-like test form
// read from its description, and a fixture that records message boxes.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "rtl/Streaming.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"
#include "vcl/StdCtrls.h"

// One recorded message box: its type, its caption and its text.
struct ShownBox {
    TMsgDlgType type;
    AnsiString caption;
    AnsiString text;
};

// Records every message box instead of showing it; forgets the main form and
// the end of the program between tests.
class VclTest : public ::testing::Test {
  protected:
    // The reset comes first, so the hook is installed on a fresh application state.
    void SetUp() override {
        Application->ResetForTesting();
        Application->SetMessageBoxHook(
            [this](TMsgDlgType type, const AnsiString& caption, const AnsiString& text) {
                // Boxes are appended in the order shown; tests index them from 0.
                boxes.push_back({type, caption, text});
            });
    }
    void TearDown() override {
        // The hook captures this, so it is removed before the fixture object goes away.
        Application->SetMessageBoxHook(nullptr);
        Application->ResetForTesting();
    }

    // Shows the form and waits until its window is active.
    static void ShowActive(TCustomForm* form) {
        form->Show();
        // Fails the test if the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(vcl::WidgetOf(form)));
    }

    std::vector<ShownBox> boxes;
};

// Two groups: three edits over two buttons, as a login window lays them out.
class TTestForm : public TForm {
  public:
    using TForm::TForm;
    // Each component pointer stays null until DeclarePublished binds it to the object of the same
    // name while the description is read.
    TGroupBox* grp1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* edt1 = nullptr;
    TEdit* edt2 = nullptr;
    TEdit* edt3 = nullptr;
    TGroupBox* grp2 = nullptr;
    TButton* btn1 = nullptr;
    TButton* btn2 = nullptr;

    std::vector<std::string> events;
    std::vector<int> keys;  // bytes seen by edt1KeyPress, as unsigned
    // The callback receives the key by reference, so it can change or clear the byte the edit goes
    // on with.
    std::function<void(char&)> on_key;
    std::function<void()> on_click;
    // FormClose copies this into the action, so a test picks what closing does before it closes
    // the form.
    TCloseAction close_action = caHide;

    void FormCreate(TObject*) { events.push_back("create"); }
    void FormClose(TObject*, TCloseAction& action) {
        events.push_back("close");
        // Writing the action back is what makes close_action take effect.
        action = close_action;
    }
    void edt1KeyPress(TObject*, char& key) {
        // The cast records bytes above 127 as 128 to 255 instead of negative numbers.
        keys.push_back(static_cast<unsigned char>(key));
        if (on_key) on_key(key);
    }
    void btn1Click(TObject*) {
        events.push_back("btn1");
        if (on_click) on_click();
    }
    void btn2Click(TObject*) { events.push_back("btn2"); }

  protected:
    // The description creates grp2 before grp1 and edt3 before edt1, so the order of creation
    // differs from TabOrder.
    const char* FormDescription() const override {
        return R"(
object TestForm: TTestForm
  BorderIcons = [biSystemMenu]
  Caption = '登录窗口'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  Position = poScreenCenter
  AutoSize = True
  OnCreate = FormCreate
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object grp2: TGroupBox
    Left = 0
    Top = 167
    Width = 249
    Height = 49
    TabOrder = 1
    object btn2: TButton
      Left = 125
      Top = 10
      Width = 114
      Height = 33
      Caption = '取消(&C)'
      TabOrder = 1
      OnClick = btn2Click
    end
    object btn1: TButton
      Left = 8
      Top = 11
      Width = 114
      Height = 33
      Caption = '登录(&L)'
      TabOrder = 0
      OnClick = btn1Click
    end
  end
  object grp1: TGroupBox
    Left = 0
    Top = 0
    Width = 249
    Height = 167
    Caption = '数据库连接设置'
    TabOrder = 0
    object Label1: TLabel
      Left = 7
      Top = 22
      Width = 63
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      BiDiMode = bdRightToLeft
      Caption = '主机地址:'
    end
    object edt3: TEdit
      Left = 72  Top = 76  Width = 169  Height = 21
      PasswordChar = '*'
      TabOrder = 2
    end
    object edt1: TEdit
      Left = 72  Top = 16  Width = 169  Height = 21
      Text = '127.0.0.1'
      TabOrder = 0
      OnKeyPress = edt1KeyPress
    end
    object edt2: TEdit
      Left = 72  Top = 48  Width = 169  Height = 21
      Text = '1521'
      TabOrder = 1
    end
  end
end
)";
    }

    // Every object name and event handler named in the description is bound here, by the same
    // name, to a field or method.
    void DeclarePublished(TPublished& p) override {
        p.Field("grp1", grp1);
        p.Field("Label1", Label1);
        p.Field("edt1", edt1);
        p.Field("edt2", edt2);
        p.Field("edt3", edt3);
        p.Field("grp2", grp2);
        p.Field("btn1", btn1);
        p.Field("btn2", btn2);
        p.Method("FormCreate", &TTestForm::FormCreate);
        p.Method("FormClose", &TTestForm::FormClose);
        p.Method("edt1KeyPress", &TTestForm::edt1KeyPress);
        p.Method("btn1Click", &TTestForm::btn1Click);
        p.Method("btn2Click", &TTestForm::btn2Click);
    }
};

// The focused control of the application, as a component.
inline TControl* FocusedControl() { return vcl::ControlOf(QApplication::focusWidget()); }
