// The login window: host, port, SID, user name and password; it writes the
// net service names file, the client environment and the ODBC data source.
#pragma once

#include <optional>

#include "rtl/AnsiString.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class Tfrmmain : public TForm {
  public:
    using TForm::TForm;

    TGroupBox* grp1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TEdit* ipadd = nullptr;
    TEdit* ipport = nullptr;
    TEdit* ipsid = nullptr;
    TEdit* uname = nullptr;
    TEdit* upass = nullptr;
    TGroupBox* grp2 = nullptr;
    TButton* btn1 = nullptr;
    TButton* btn2 = nullptr;

    void FormCreate(TObject* Sender);
    void btn1Click(TObject* Sender);
    void btn2Click(TObject* Sender);
    void creatora();
    void regcreat();
    void setora();
    void upassKeyPress(TObject* Sender, char& Key);
    void ipaddKeyPress(TObject* Sender, char& Key);
    void ipportKeyPress(TObject* Sender, char& Key);
    void ipsidKeyPress(TObject* Sender, char& Key);
    void unameKeyPress(TObject* Sender, char& Key);

  protected:
    const char* FormDescription() const override;
    void DeclarePublished(TPublished& published) override;

  private:
    void WriteEnvironmentBlock(class TRegistry& reg, const AnsiString& client_home);
    void WriteDataSource(class TRegistry& reg, const AnsiString& driver);
    void StartSqlPlus(const AnsiString& sid);
};

extern Tfrmmain* frmmain;

// What the net service names file gives back; each result may be missing.
struct NetServiceNames {
    std::optional<AnsiString> host;
    std::optional<AnsiString> port;
    std::optional<AnsiString> sid;
};

// Reads "tnsnames.ora" in the current directory with the line rule below.
NetServiceNames readora();
// The line rule on its own, for one line; updates what the line yields.
void ReadOraLine(const AnsiString& line, NetServiceNames& found);
