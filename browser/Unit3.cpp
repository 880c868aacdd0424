#include "Unit3.h"

#include <memory>

#include "Unit1.h"
#include "rtl/Streaming.h"

TForm2* Form2 = nullptr;

const char* TForm2::FormDescription() const {
    return R"dfm(
object Form2: TForm2
  Left = 715
  Top = 462
  Width = 483
  Height = 219
  Caption = 'Form2'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poDesigned
  object edt1: TEdit
    Left = 24
    Top = 24
    Width = 433
    Height = 21
    TabOrder = 0
    Text = 'edt1'
  end
  object btn1: TButton
    Left = 56
    Top = 72
    Width = 169
    Height = 25
    Caption = 'btn1'
    TabOrder = 1
    OnClick = btn1Click
  end
end
)dfm";
}

void TForm2::DeclarePublished(TPublished& published) {
    published.Field("edt1", edt1);
    published.Field("btn1", btn1);
    published.Method("btn1Click", &TForm2::btn1Click);
}

// The search for a value in the first row of each of the selected user's
// tables. It works on the main window's queries for its whole run, so no
// loader step comes in between.
void TForm2::btn1Click(TObject* Sender) {
    SharedGuard guard(Form1->Shared());
    Form1->qry2->First();
    auto query = std::make_unique<TADOQuery>();
    query->SetConnectionString(Form1->qry4->ConnectionString());
    // Only the first row is compared: fetch no more of a table than that.
    query->SetMaxRecords(1);
    const AnsiString owner = Form1->qry1->FieldByName("用户"_a)->AsString();
    while (!Form1->qry2->Eof()) {
        const AnsiString table = Form1->qry2->FieldByName("用户表"_a)->AsString();
        try {
            query->SetSQL(DataQuery(owner + "." + table));
            query->Open();
        } catch (const std::exception&) {
            // A table that cannot be opened is skipped.
        }
        for (int i = 0; i < query->FieldCount(); ++i) {
            if (query->Fields(i)->AsString() == edt1->Text()) {
                try {
                    Form1->qry4->SetSQL(query->SQL());
                    Form1->qry4->Open();
                } catch (const std::exception&) {
                    // The grid stays empty; the search ends all the same.
                }
                return;
            }
        }
        Form1->qry2->Next();
    }
}

// The main window's command that shows the search window.
void TForm1::N1Click(TObject* Sender) { Form2->Show(); }
