// A log-in against the stand-in server: the fixture of the login window tests
// with the server's host, port, SID, user and password typed in.
#pragma once

#include <cstdlib>

#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"
#include "gui/setup/LoginFixture.h"
#include "rtl/Classes.h"
#include "setup/LoginTexts.h"
#include "support/UnavailableOleClasses.h"
#include "vcl/Dispatch.h"

struct StandInServer {
    std::string host, port, sid, user, password;
};

class LoginRoad : public LoginFixture {
  protected:
    void SetUp() override {
        LoginFixture::SetUp();
        for (const char* name : {"STANDIN_HOST", "STANDIN_PORT", "STANDIN_SID", "STANDIN_USER",
                                 "STANDIN_PASSWORD", "ODBCSYSINI"}) {
            ASSERT_NE(std::getenv(name), nullptr)
                << name << " is not set: start scripts/standin-db";
        }
        server_ = {std::getenv("STANDIN_HOST"), std::getenv("STANDIN_PORT"),
                   std::getenv("STANDIN_SID"), std::getenv("STANDIN_USER"),
                   std::getenv("STANDIN_PASSWORD")};
        ASSERT_EQ(server_.host, "127.0.0.1");
        unsetenv("TNS_ADMIN");  // the client finds the folder through the registry
        unsetenv("VESKAL_SYSTEM_PASSWORD");
        CreateLoginWindow();
        TypeServer();
    }
    void TearDown() override {
        unsetenv("VESKAL_SYSTEM_PASSWORD");
        LoginFixture::TearDown();
    }
    void TypeServer() {
        Fill(server_.host, server_.port, server_.sid, server_.user);
        frmmain->upass->SetText(server_.password);
    }
    void LogIn() {
        vcl::Dispatch([] { frmmain->btn1Click(frmmain->btn1); });
    }

    // A session of the test's own on the server, past the program's layers.
    std::unique_ptr<db::Connection> Connect() const {
        return std::make_unique<db::OdbcConnection>(
            "DRIVER={Microsoft ODBC for Oracle};Servername=" + server_.host +
                ";Port=" + server_.port + ";Database=" + server_.sid + ";UID=" + server_.user +
                ";PWD=" + server_.password + ";",
            db::ConnectOptions{});
    }

    bool LoginVisible() const { return frmmain->Visible(); }
    bool MainVisible() const { return Form1->Visible(); }
    // The texts of one column of an open query, in its order.
    static std::vector<AnsiString> Column(TDataSet* query, const AnsiString& field) {
        std::vector<AnsiString> texts;
        const int keep = query->RecNo();
        for (query->First(); !query->Eof(); query->Next())
            texts.push_back(query->FieldByName(field)->AsString());
        if (keep > 0) query->SetRecNo(keep);
        return texts;
    }
    // A favourites store made beforehand, with the table and rows given.
    void MakeStore(bool with_table, std::initializer_list<const char*> rows) {
        db::CreateSqliteStore(folder_ + "table.mdb");
        if (!with_table) return;
        db::SqliteConnection store(folder_ + "table.mdb", false);
        store.Execute(
            "Create table tablecy (ID  Counter,常用数据表 varchar(200),primary key (id))"_a);
        for (const char* row : rows)
            store.Execute("insert into tablecy (常用数据表) values ('"_a + row + "')");
    }

    StandInServer server_;
};

inline const AnsiString kFirstFavourite = "KPLWE6620370008452.T_RUDATASOURCETYPE";
