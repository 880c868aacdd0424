// The application object: form creation order and failures, the standard
// error box, the one dispatch point, and the loop's start-up hook.
#include <cstdlib>

#include "Fixture.h"
#include "rtl/SysUtils.h"
#include "support/QuitWhenShown.h"
#include "vcl/Dispatch.h"

namespace {

using AppTest = VclTest;

TEST_F(AppTest, ErrorBoxAppendsAFullStopOnlyAfterACharacterAbove) {
    // Every error box takes the application title as its caption; the loop below checks this
    // caption on each box.
    Application->SetTitle("Kestrivo Dunmarel　编写：Tovanek"_a);
    struct Case {
        AnsiString message, shown;
    } cases[] = {
        {"Cannot open file \"/x/tnsnames.ora\". Permission denied",
         "Cannot open file \"/x/tnsnames.ora\". Permission denied."},
        {"Invalid data type for 'DSN'", "Invalid data type for 'DSN'"},  // "'" sorts before "."
        {"Ends in a stop.", "Ends in a stop."},
        {"ends in a dash-", "ends in a dash-"},
        {"ends in a slash/", "ends in a slash/."},
        {"数据表"_a, "数据表"_a + "."},
        {"", ""},
    };
    // Each ShowException call adds exactly one entry to the fixture's boxes list, so box i belongs
    // to case i.
    for (const Case& c : cases) Application->ShowException(Exception(c.message));
    // The cases pin the full-stop rule: a stop is added only when the last byte sorts above '.'.
    // So '/' gets one, but '-', "'" and '.' do not. The high bytes of the code page 936 string get
    // one. The empty message stays empty.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text, cases[i].shown) << cases[i].message;
        EXPECT_EQ(boxes[i].type, mtError);
        EXPECT_EQ(boxes[i].caption, "Kestrivo Dunmarel　编写：Tovanek"_a);
    }
    // ShowMessage does not go through the error path. Its box type is mtCustom, and "eooor" gets
    // no full stop even though 'r' sorts above '.'.
    ShowMessage("eooor");
    EXPECT_EQ(boxes.back().type, mtCustom);
    EXPECT_EQ(boxes.back().text, "eooor");
}

// Dispatch returns true when the callable finishes and false when it throws. Both a library
// Exception subclass and a std::runtime_error become an error box that follows the full-stop rule.
TEST_F(AppTest, DispatchShowsEveryKindOfFailureAndGoesOn) {
    EXPECT_TRUE(vcl::Dispatch([] {}));
    EXPECT_FALSE(vcl::Dispatch([] { throw EConvertError("'x' is not a valid integer value"); }));
    EXPECT_FALSE(vcl::Dispatch([] { throw std::runtime_error("std failure"); }));
    // Only two boxes appear, because the call that returns normally shows none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "'x' is not a valid integer value.");
    EXPECT_EQ(boxes[1].text, "std failure.");
}

TEST_F(AppTest, ClickHandlerFailureIsShownAndTheWindowStaysUsable) {
    std::unique_ptr<TTestForm> form(NewForm<TTestForm>(Application));
    ShowActive(form.get());
    // Both clicks run this handler, so the exception from the btn1 click must be caught inside
    // event delivery, or the btn2 click would not be processed.
    form->on_click = [] { throw Exception("eooor"); };
    QTest::mouseClick(vcl::WidgetOf(form->btn1), Qt::LeftButton);
    QTest::mouseClick(vcl::WidgetOf(form->btn2), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "eooor.");
    // The btn2 entry shows that the window still takes input after the failure.
    EXPECT_EQ(form->events, (std::vector<std::string>{"create", "btn1", "btn2"}));
}

// Records what each step of creation saw through the global instance.
class TOrderForm;
// CreateForm writes the new instance into this variable. FormCreate compares it with this to tell
// whether the store happened before OnCreate.
TOrderForm* order_form = nullptr;
// This list is global and shared between runs, so the test that reads it clears it first.
std::vector<std::string> order_seen;

class TOrderForm : public TForm {
  public:
    using TForm::TForm;
    TEdit* edt1 = nullptr;
    // It is static so the test can make the next FormCreate throw before any instance exists.
    static inline bool fail_create = false;
    void FormCreate(TObject*) {
        order_seen.push_back(order_form == this ? "instance set" : "instance missing");
        // edt1 holding 'built' proves the reader had already filled the child components and the
        // published field when OnCreate ran.
        order_seen.push_back(edt1 && edt1->Text() == "built" ? "components built"
                                                             : "no components");
        if (fail_create) throw Exception("create failed");
    }

  protected:
    // The description binds OnCreate to FormCreate and gives edt1 the text FormCreate checks for.
    const char* FormDescription() const override {
        return "object OrderForm: TOrderForm\n OnCreate = FormCreate\n"
               " object edt1: TEdit\n  Text = 'built'\n end\nend\n";
    }
    // These names must match the description: the reader fills edt1 and resolves OnCreate only
    // through what is declared here.
    void DeclarePublished(TPublished& p) override {
        p.Field("edt1", edt1);
        p.Method("FormCreate", &TOrderForm::FormCreate);
    }
};

// A form whose description names a handler it does not have.
class TBrokenForm : public TForm {
  public:
    using TForm::TForm;

  protected:
    // No DeclarePublished names 'Missing', so reading fails while the form is being constructed.
    const char* FormDescription() const override {
        return "object Broken: TBrokenForm\n OnCreate = Missing\nend\n";
    }
};

TEST_F(AppTest, CreateFormStoresTheInstanceBeforeComponentsAndOnCreate) {
    order_seen.clear();
    TOrderForm::fail_create = true;  // shown, and the form is still created
    Application->CreateForm(order_form);
    TOrderForm::fail_create = false;
    ASSERT_NE(order_form, nullptr);
    // Both entries show the order: the instance is stored, then the components are read, then
    // OnCreate runs.
    EXPECT_EQ(order_seen, (std::vector<std::string>{"instance set", "components built"}));
    // The first form created becomes the main form even though its OnCreate threw.
    EXPECT_EQ(Application->MainForm(), order_form);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "create failed.");
    // A failure in OnCreate shows a box but does not end the program, unlike a failure in
    // construction.
    EXPECT_FALSE(Application->Terminated());
    // CreateForm does not show the window; in these tests it only becomes visible through Run.
    EXPECT_FALSE(vcl::WidgetOf(order_form)->isVisible());
    delete order_form;
    // Deleting the main form clears Application's main form.
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(AppTest, FailedConstructionEndsTheProgram) {
    // The pointer starts non-null so the test can see CreateForm write nullptr when construction
    // fails.
    TBrokenForm* broken = reinterpret_cast<TBrokenForm*>(1);
    Application->CreateForm(broken);
    EXPECT_EQ(broken, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // The reader's message names the description line and the dotted property path. The box then
    // adds the full stop.
    EXPECT_EQ(boxes[0].text, "Line 2: Error reading Broken.OnCreate: Method 'Missing' not found.");
    EXPECT_TRUE(Application->Terminated());
    // A failed construction terminates the application with exit code 1.
    EXPECT_EQ(Application->ExitCode(), 1);
    EXPECT_EQ(Application->MainForm(), nullptr);

    // No later window is created and the loop does not run.
    order_form = nullptr;
    // Once terminated, CreateForm constructs nothing and leaves the variable null.
    Application->CreateForm(order_form);
    EXPECT_EQ(order_form, nullptr);
    Application->Run();  // returns at once
}

// The benchmark's hook, not the program's.
TEST_F(AppTest, QuitWhenShownEndsTheLoopAfterTheFirstPaint) {
    // The hook must be installed before Run. Run then shows the main form and terminates once its
    // first paint is done.
    QuitWhenFirstWindowPainted();
    TTestForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(vcl::WidgetOf(form)->isVisible());
    delete form;
}

TEST_F(AppTest, ExeNameIsTheProgramFile) {
    // ExeName comes from the same source as the run-time library's ProgramFileName.
    EXPECT_EQ(Application->ExeName(), ProgramFileName());
    EXPECT_FALSE(Application->ExeName().empty());
}

}  // namespace
