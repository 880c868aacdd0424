#include "Unit3.h"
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

// The search for a value in the first row of each of the selected user's tables.
void TForm2::btn1Click(TObject* Sender) {}

// The main window's command that shows the search window.
void TForm1::N1Click(TObject* Sender) {}
