// The log-in: the net service names file, the registry, the favourites store
// and the main window's connections, then the switch of windows and SQL*Plus.
#include "LoginTexts.h"
#include "Unit1.h"
#include "main.h"
#include "ole/OleAuto.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "win/Process.h"

namespace {

// Where the password of the SYSTEM account comes from; it is never stored.
const char* const kSystemPasswordSetting = "VESKAL_SYSTEM_PASSWORD";

}  // namespace

void Tfrmmain::btn1Click(TObject* Sender) {
    creatora();
    regcreat();
    setora();
    frmmain->Hide();
    Form1->Show();
    if (FileExists("sqlplus.exe")) StartSqlPlus(Trim(frmmain->ipsid->Text()));
}

void Tfrmmain::setora() {
    // A: the favourites store.
    FavouritesDbName = "table.mdb";
    if (!FileExists(FavouritesDbName)) {
        Variant catalog = CreateOleObject("ADOX.Catalog");
        catalog.Exec("Create", {FavouritesCreationString(FavouritesDbName)});
    }
    Form1->con1->SetConnectionString(FavouritesConnectionString(FavouritesDbName));
    Form1->qry3->SetConnectionString(FavouritesConnectionString(FavouritesDbName));
    if (!Form1->TableExist(Form1->con1, "tablecy")) {
        Form1->qry3->SetSQL(FavouritesCreateStatement());
        Form1->qry3->ExecSQL();
        Form1->qry3->SetSQL(FavouritesQuery());
        Form1->qry3->Open();
        for (const AnsiString& seed : FavouritesSeeds()) {
            Form1->qry3->Append();
            Form1->qry3->FieldByName("常用数据表"_a)->SetValue(seed);
            Form1->qry3->Post();
        }
    }
    Form1->qry3->SetSQL(FavouritesQuery());
    Form1->qry3->Open();

    // B: the ODBC connection strings.
    const AnsiString password = frmmain->upass->Text();
    const AnsiString user = frmmain->uname->Text();
    const AnsiString sid = frmmain->ipsid->Text();
    AnsiString odbc;
    try {
        odbc = OdbcConnectionString(password, user, sid);
        Form1->qry1->SetConnectionString(odbc);
    } catch (...) {
        ShowMessage("eooor");
        return;
    }
    Form1->qry2->SetConnectionString(odbc);
    Form1->qry4->SetConnectionString(odbc);

    // C: the first catalog queries; a refused log-on or an unreachable server
    // shows up here and is dropped.
    try {
        Form1->qry1->SetSQL(UserListQuery());
        Form1->qry1->Open();
        Form1->qry1->First();
        const AnsiString owner = Form1->qry1->FieldByName("用户"_a)->AsString();
        Form1->qry2->SetSQL(TableListQuery(owner));
        Form1->qry2->Open();
        Form1->qry2->First();
        Form1->qry4->Close();
        const AnsiString favourite = Form1->qry3->FieldByName("常用数据表"_a)->AsString();
        Form1->qry4->SetSQL(DataQuery(favourite));
        Form1->qry4->Open();
        Form1->grp1->SetCaption("数据表："_a + favourite);
    } catch (...) {
    }
}

// "sqlplus system/<password>@<sid>" without the password on the command line:
// SQL*Plus asks for it, and the setting's password answers on its input. The
// connect string is one argument whatever the SID holds.
void Tfrmmain::StartSqlPlus(const AnsiString& sid) {
    const std::vector<AnsiString> command = {"sqlplus", "system@" + sid};
    const AnsiString password = GetEnvironmentVariable(kSystemPasswordSetting);
    if (password.empty()) {
        WinExec(command, SW_SHOW);
    } else {
        WinExecWithInput(command, SW_SHOW, password + "\n", {kSystemPasswordSetting});
    }
}
