// Form descriptions: value syntax, and every name that does not resolve fails
// loudly with the place named.
#include <QLabel>

#include "Fixture.h"
#include "vcl/FormReader.h"

namespace {

// A form whose description and published part the test chooses.
class TProbeForm : public TForm {
  public:
    using TForm::TForm;
    // FormDescription returns this string's buffer, so it must be set before Construct and stay
    // unchanged while reading.
    std::string description;
    TEdit* edt1 = nullptr;
    TButton* btn1 = nullptr;
    // This flag controls whether btn1 is declared, which lets a case have a field with no matching
    // component.
    bool declare_button = false;
    void Click(TObject*) {}
    // Key has the key-press signature. Click does not, which is why binding Click to OnKeyPress
    // fails.
    void Key(TObject*, char&) {}

  protected:
    const char* FormDescription() const override { return description.c_str(); }
    void DeclarePublished(TPublished& p) override {
        p.Field("edt1", edt1);
        if (declare_button) p.Field("btn1", btn1);
        p.Method("Click", &TProbeForm::Click);
        p.Method("Key", &TProbeForm::Key);
    }
};

using ReaderTest = VclTest;

std::string Wrap(const std::string& inner) {
    return "object Probe: TProbeForm\n  object edt1: TEdit\n" + inner + "  end\nend\n";
}

TEST_F(ReaderTest, NamesThatDoNotResolveFailWithTheirPlace) {
    struct Case {
        std::string description;
        bool declare_button;
        std::string message;
    } cases[] = {
        {Wrap("    OnKeyPress = Nope\n"), false,
         "Line 3: Error reading Probe.edt1.OnKeyPress: Method 'Nope' not found"},
        {Wrap("    OnKeyPress = Click\n"), false,
         "Line 3: Error reading Probe.edt1.OnKeyPress: Method 'Click' does not fit this event"},
        {Wrap("    Colour = 3\n"), false,
         "Line 3: Error reading Probe.edt1.Colour: Property Colour does not exist"},
        {Wrap("    Width = 'wide'\n"), false,
         "Line 3: Error reading Probe.edt1.Width: Invalid property value"},
        {Wrap("    object x: TFancy\n    end\n"), false, "Line 3: Class TFancy not found"},
        {Wrap("    object lbl: TLabel\n    end\n"), false,
         "Line 3: Component Probe.lbl has no published field"},
        {Wrap(""), true, "Field Probe.btn1 does not have a corresponding component"},
        {"object Probe: TProbeForm\n  object edt1: TButton\n  end\nend\n", false,
         "Line 2: Field edt1 has another class than its component"},
        {Wrap("    Text = 'open\n"), false, "Line 3: Unterminated string"},
        {Wrap("    Left 3\n"), false, "Line 3: '=' expected"},
        {"object Probe: TProbeForm\n  object edt1: TEdit\n  end\n", false,
         "Line 4: 'end' expected"},
        {"object Probe: TProbeForm\n ActiveControl = ghost\n object edt1: TEdit\n end\nend\n",
         false, "Line 2: Error reading Probe.ActiveControl: component ghost not found"},
    };
    for (const Case& c : cases) {
        // A fresh form for each case keeps one failed construction from affecting the next.
        TProbeForm form(Application);
        form.description = c.description;
        form.declare_button = c.declare_button;
        try {
            form.Construct();
            // Reaching this line means Construct did not throw.
            ADD_FAILURE() << "no error for: " << c.description;
        } catch (const EReadError& e) {
            // The reader's own message has no full stop; only the error box adds one.
            EXPECT_EQ(e.Message(), c.message) << c.description;
        }
    }
}

TEST_F(ReaderTest, ValuesTheReaderUnderstands) {
    TProbeForm form(Application);
    form.declare_button = true;
    // The description uses $ hex, two properties on one line, a set, a doubled quote, +
    // concatenation, a #-coded character, a trailing // comment and a forward reference in
    // ActiveControl.
    form.description = R"(object Probe: TProbeForm
  ClientWidth = $20  ClientHeight = 40
  Font.Style = [fsBold, fsItalic]
  ActiveControl = btn1
  object edt1: TEdit
    Text = 'it''s ' + '数据'#36825'x'   // a comment
    OnKeyPress = Key
    TabOrder = 1
  end
  object btn1: TButton
    Caption = ''
    TabOrder = 0
    OnClick = Click
  end
end
)";
    form.Construct();
    EXPECT_EQ(form.Name(), "Probe");
    // $20 is read as hexadecimal 32.
    EXPECT_EQ(form.ClientWidth(), 32);
    EXPECT_EQ(form.ClientHeight(), 40);
    EXPECT_TRUE(form.Font().Style() == (TFontStyles{fsBold, fsItalic}));
    // The #-coded number becomes one character and is joined to the neighbouring string parts.
    EXPECT_EQ(form.edt1->Text(), "it's 数据这x"_a);
    EXPECT_TRUE(form.edt1->OnKeyPress);
    EXPECT_TRUE(form.btn1->OnClick);
    // ActiveControl names btn1 before btn1 is declared, and it still resolves.
    EXPECT_EQ(form.ActiveControl(), form.btn1);
    EXPECT_EQ(form.btn1->TabOrder(), 0);
    EXPECT_EQ(form.edt1->TabOrder(), 1);
    // FindComponent matches names without regard to case.
    EXPECT_EQ(form.FindComponent("EDT1"), form.edt1);
}

TEST_F(ReaderTest, RegisteredClassesCanBeCreatedByName) {
    // Registering gives TLabel a second class name that descriptions can use.
    RegisterClass<TLabel>("TProbeLabel");
    class TWithLabel : public TForm {
      public:
        using TForm::TForm;
        TLabel* lbl = nullptr;

      protected:
        const char* FormDescription() const override {
            return "object F: TWithLabel\n object lbl: TProbeLabel\n  Caption = 'a&&b&c'\n "
                   "end\nend";
        }
        void DeclarePublished(TPublished& p) override { p.Field("lbl", lbl); }
    } form(Application);
    form.Construct();
    ASSERT_NE(form.lbl, nullptr);
    // Caption keeps the ampersands exactly as written.
    EXPECT_EQ(form.lbl->Caption(), "a&&b&c");
    auto* view = static_cast<QLabel*>(vcl::WidgetOf(form.lbl));
    // On screen, '&&' shows as '&' and the single '&' marks a mnemonic and is dropped, which gives
    // "a&bc".
    EXPECT_EQ(view->text(), "a&bc");
    // AutoSize is on by default: the label fits its text.
    EXPECT_EQ(form.lbl->Width(), view->sizeHint().width());
    EXPECT_GT(form.lbl->Width(), 0);
}

TEST_F(ReaderTest, DuplicateComponentNamesFail) {
    TProbeForm form(Application);
    form.declare_button = true;
    // EDT1 differs from edt1 only in case, and the reader treats that as a duplicate name.
    form.description =
        "object Probe: TProbeForm\n object edt1: TEdit\n end\n"
        " object EDT1: TButton\n end\nend\n";
    EXPECT_THROW(form.Construct(), EReadError);
}

}  // namespace
