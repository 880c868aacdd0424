// The login window's handlers: the prefill at creation, Enter moving on, and
// the two buttons.
#include <memory>

#include "main.h"
#include "rtl/SysUtils.h"
#include "win/Registry.h"

// The one login window that every handler reaches through this pointer.
Tfrmmain* frmmain = nullptr;

namespace {
// Character code 13 is the carriage return that the Enter key produces.
const char kEnter = 13;
}

void Tfrmmain::FormCreate(TObject* Sender) {
    SetCurrentDir(ExtractFilePath(Application->ExeName()));

    // Only the fields the file yields are replaced; the rest keep the form's defaults.
    const NetServiceNames found = readora();
    if (found.host) frmmain->ipadd->SetText(*found.host);
    if (found.port) frmmain->ipport->SetText(*found.port);
    if (found.sid) frmmain->ipsid->SetText(*found.sid);

    auto reg = std::make_unique<TRegistry>();
    reg->RootKey(HKEY_LOCAL_MACHINE);
    // The data source named by the SID now shown, possibly the file's, supplies the stored DSN and
    // UID, which replace the SID and user name.
    if (reg->OpenKey("\\SOFTWARE\\ODBC\\ODBC.INI\\" + frmmain->ipsid->Text(), true)) {
        frmmain->ipsid->SetText(reg->ReadString("DSN"));
        frmmain->uname->SetText(reg->ReadString("UID"));
    }
    reg->CloseKey();
}

// Each Enter moves focus one field on, ending on the login button without pressing it.
void Tfrmmain::ipaddKeyPress(TObject* Sender, char& Key) {
    if (Key == kEnter) ipport->SetFocus();
}

void Tfrmmain::ipportKeyPress(TObject* Sender, char& Key) {
    if (Key == kEnter) ipsid->SetFocus();
}

void Tfrmmain::ipsidKeyPress(TObject* Sender, char& Key) {
    if (Key == kEnter) uname->SetFocus();
}

void Tfrmmain::unameKeyPress(TObject* Sender, char& Key) {
    if (Key == kEnter) upass->SetFocus();
}

void Tfrmmain::upassKeyPress(TObject* Sender, char& Key) {
    if (Key == kEnter) btn1->SetFocus();
}

void Tfrmmain::btn2Click(TObject* Sender) { frmmain->Close(); }
