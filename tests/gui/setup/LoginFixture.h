// A private program folder and registry hive for one test, and the login
// window created there as start-up creates it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "db/DataClasses.h"
#include "grid/DBGridEh.h"
#include "main.h"
#include "rtl/SysUtils.h"
#include "vcl/QtBridge.h"
#include "win/Hive.h"
#include "win/Registry.h"

// One message box captured by the hook instead of being shown.
struct ShownBox {
    TMsgDlgType type;
    AnsiString caption;
    AnsiString text;
};

// A registry value as stored: its type and text (without the terminating NUL).
struct StoredValue {
    TRegDataType type;
    AnsiString text;
    // The defaulted == compares both type and text, so whole KeyValues maps can be compared in
    // EXPECT_EQ.
    bool operator==(const StoredValue&) const = default;
};
using KeyValues = std::map<AnsiString, StoredValue>;

// gtest prints a mismatched value with this; the text is converted from cp936 to UTF-8 so failure
// output can be read.
inline std::ostream& operator<<(std::ostream& out, const StoredValue& v) {
    return out << static_cast<int>(v.type) << ":" << cp936::ToUtf8(v.text);
}

class LoginFixture : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary directory with an app folder and a hive path that
    // VESKAL_REGISTRY points to, Windows-style WINDIR and PROGRAMFILES, a program file name inside
    // the app folder, registered data and grid classes, and message boxes collected in boxes_.
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the path of the
        // created directory.
        char pattern[] = "/tmp/veskal-setup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        folder_ = dir_ + "/app/";
        std::filesystem::create_directory(folder_);
        hive_ = dir_ + "/registry.hive";
        // The 1 overwrites any value already in the environment.
        setenv("VESKAL_REGISTRY", hive_.c_str(), 1);
        setenv("WINDIR", "C:\\WINDOWS", 1);
        setenv("PROGRAMFILES", "C:\\Program Files", 1);
        SetProgramFileNameForTesting(folder_ + "Veskal");
        SetCurrentDir(dir_);
        RegisterDataClasses();
        RegisterGridClasses();
        Application->ResetForTesting();
        Application->SetMessageBoxHook(
            [this](TMsgDlgType type, const AnsiString& caption, const AnsiString& text) {
                boxes_.push_back({type, caption, text});
            });
    }
    // The windows are destroyed first, while the hook and the hive variable are still set; the
    // directory is removed last.
    void TearDown() override {
        DestroyWindows();
        Application->SetMessageBoxHook(nullptr);
        SetProgramFileNameForTesting("");
        unsetenv("VESKAL_REGISTRY");
        std::filesystem::remove_all(dir_);
    }

    // The three windows, as start-up creates them.
    void CreateLoginWindow() {
        // Created in this order, frmmain first; DestroyWindows deletes them in reverse.
        Application->CreateForm(frmmain);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
    }
    void DestroyWindows() {
        // Each global pointer is set to null after its delete, so a later CreateLoginWindow starts
        // clean and a second DestroyWindows deletes nothing twice.
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
        delete frmmain;
        frmmain = nullptr;
        Application->ResetForTesting();
    }

    // Types the fields as a user would leave them before logging in. Tests
    // that log in without a server use a loopback host and a closed port.
    void Fill(const AnsiString& host, const AnsiString& port, const AnsiString& sid,
              const AnsiString& user) {
        frmmain->ipadd->SetText(host);
        frmmain->ipport->SetText(port);
        frmmain->ipsid->SetText(sid);
        frmmain->uname->SetText(user);
    }

    // Reads the whole file as bytes; a missing file yields an empty string, since the stream fails
    // at once.
    static std::string ReadFile(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void WriteFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Every value of a key with its type; empty when the key is missing.
    static bool KeyExists(const AnsiString& key) {
        // OpenKey with false does not create the key, so this is true only for a key that already
        // exists.
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        return reg.OpenKey(key, false);
    }
    static KeyValues ValuesOf(const AnsiString& key) {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        KeyValues values;
        if (!reg.OpenKey(key, false)) return values;
        for (const AnsiString& name : reg.GetValueNames()) {
            TRegDataType type = reg.GetDataType(name);
            // Only REG_SZ and REG_EXPAND_SZ values are read as text; other types get the
            // placeholder "(binary)", so tests compare only their type.
            AnsiString text = (type == TRegDataType::REG_SZ || type == TRegDataType::REG_EXPAND_SZ)
                                  ? reg.ReadString(name)
                                  : AnsiString("(binary)");
            values[name] = {type, text};
        }
        return values;
    }
    static void Put(const AnsiString& key, const AnsiString& name, const AnsiString& text,
                    TRegDataType type = TRegDataType::REG_SZ) {
        TRegistry reg;
        reg.RootKey(HKEY_LOCAL_MACHINE);
        // OpenKey with true creates a missing key; a failure ends only this helper, since ASSERT
        // returns from Put and not from the calling test.
        ASSERT_TRUE(reg.OpenKey(key, true));
        // Any type other than REG_EXPAND_SZ is written as a plain string.
        if (type == TRegDataType::REG_EXPAND_SZ) {
            reg.WriteExpandString(name, text);
        } else {
            reg.WriteString(name, text);
        }
    }

    std::string dir_;
    std::string folder_;  // the program's folder, with its trailing "/"
    std::string hive_;
    std::vector<ShownBox> boxes_;
};

// The same environment key under ControlSet001 and under CurrentControlSet.
inline const AnsiString kEnvironment1 =
    "\\SYSTEM\\ControlSet001\\Control\\Session Manager\\Environment";
inline const AnsiString kEnvironment2 =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// Ends with a backslash so a data source name can be appended directly.
inline const AnsiString kDataSources = "\\SOFTWARE\\ODBC\\ODBC.INI\\";
inline const AnsiString kDataSourceList = "\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
inline const AnsiString kFileDataSources = "\\SOFTWARE\\ODBC\\ODBC.INI\\ODBC File DSN";
