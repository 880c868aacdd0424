// A form and its grid read colours, fonts and sets from their descriptions alike.
#include <functional>

#include "GridFixture.h"

namespace {

// A form whose description text is built from two static strings, so each case can set properties
// on the form and on its grid g.
class TPropForm : public TForm {
  public:
    using TForm::TForm;
    // Static, so a case sets them before NewForm reads the description.
    static inline std::string form_lines, grid_lines;
    TDBGridEh* g = nullptr;

  protected:
    // The text is kept in a member so the returned pointer stays valid after the call; each call
    // rebuilds it from the current statics.
    const char* FormDescription() const override {
        text_ = "object P: TPropForm\n" + form_lines + "  object g: TDBGridEh\n" + grid_lines +
                "  end\nend\n";
        return text_.c_str();
    }
    // Binds the description's object g to the member, so form->g is the loaded grid.
    void DeclarePublished(TPublished& p) override { p.Field("g", g); }

  private:
    mutable std::string text_;
};

using GridProperties = GridTest;

TEST_F(GridProperties, FormAndGridReadFontsAndColoursAlike) {
    // Each line is applied to the form's Font and to the grid's Font and TitleFont; read takes one
    // value out, and Style becomes 1 only when the set is exactly bold and underline.
    const struct {
        std::string line;  // behind "Font.", "TitleFont." or nothing for Color
        std::function<int(TFont&)> read;
        int expected;
    } cases[] = {
        {"Charset = GB2312_CHARSET", [](TFont& f) { return f.Charset(); }, 134},
        {"Charset = RUSSIAN_CHARSET", [](TFont& f) { return f.Charset(); }, 204},
        {"Charset = 0", [](TFont& f) { return f.Charset(); }, 0},
        {"Color = clRed", [](TFont& f) { return f.Color(); }, clRed},
        {"Color = 65280", [](TFont& f) { return f.Color(); }, 65280},
        {"Height = -14", [](TFont& f) { return f.Height(); }, -14},
        {"Style = [fsBold, fsUnderline]",
         [](TFont& f) {
             return f.Style() == TFontStyles{fsBold, fsUnderline} ? 1 : 0;
         },
         1},
    };
    for (const auto& c : cases) {
        TPropForm::form_lines = "  Font." + c.line + "\n";
        // The grid's lines are indented one level deeper, inside its object block.
        TPropForm::grid_lines = "    Font." + c.line + "\n    TitleFont." + c.line + "\n";
        std::unique_ptr<TPropForm> form(NewForm<TPropForm>(Application));
        EXPECT_EQ(c.read(form->Font()), c.expected) << "form " << c.line;
        EXPECT_EQ(c.read(form->g->Font()), c.expected) << "grid " << c.line;
        EXPECT_EQ(c.read(form->g->TitleFont()), c.expected) << "title " << c.line;
    }
    // Color lines carry no prefix and set only the form and the grid; both a named colour and a
    // plain number are read.
    for (const auto& [line, color] : {std::pair{"Color = clAqua", clAqua}, {"Color = 255", 255}}) {
        TPropForm::form_lines = std::string("  ") + line + "\n";
        TPropForm::grid_lines = std::string("    ") + line + "\n";
        std::unique_ptr<TPropForm> form(NewForm<TPropForm>(Application));
        EXPECT_EQ(form->Color(), color) << line;
        EXPECT_EQ(form->g->Color(), color) << line;
    }
}

TEST_F(GridProperties, UnknownNamesFailTheLoadOfEither) {
    for (const std::string line : {"Font.Charset = NO_CHARSET", "Font.Color = clNoSuch",
                                   "Font.Style = [fsWavy]", "Color = clNoSuch"}) {
        // Clearing the other string keeps the bad line in one object per load, so each failure
        // belongs to the form or to the grid alone.
        TPropForm::grid_lines.clear();
        TPropForm::form_lines = "  " + line + "\n";
        // EXPECT_THROW expects the EReadError from NewForm; the delete frees the form only when no
        // exception comes.
        EXPECT_THROW(delete NewForm<TPropForm>(Application), EReadError) << "form " << line;
        TPropForm::form_lines.clear();
        TPropForm::grid_lines = "    " + line + "\n";
        EXPECT_THROW(delete NewForm<TPropForm>(Application), EReadError) << "grid " << line;
    }
}

}  // namespace
