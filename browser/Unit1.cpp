#include "Unit1.h"
#include "rtl/Streaming.h"

TForm1* Form1 = nullptr;
std::atomic<bool> ExportIdle{false};
std::atomic<bool> LoaderBusy{false};
AnsiString FavouritesDbName;

void TForm1::FormCreate(TObject* Sender) {
    ExportIdle = true;
    LoaderBusy = false;
}

const char* TForm1::FormDescription() const {
    return R"dfm(
object Form1: TForm1
  AutoSize = True
  Caption = 'Kestrivo Dunmarel　编写：Tovanek'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  OnCreate = FormCreate
end
)dfm";
}

void TForm1::DeclarePublished(TPublished& published) {
    published.Method("FormCreate", &TForm1::FormCreate);
}
