// The main window after a log-in against the stand-in server, with the means
// to pick a user and list its tables as the grids would, and to read the
// favourites store from outside the program.
#pragma once

#include "LoginRoad.h"

class BrowseRoad : public LoginRoad {
  protected:
    void SetUp() override {
        LoginRoad::SetUp();
        LogIn();
        ASSERT_TRUE(MainVisible());
        ASSERT_TRUE(boxes_.empty()) << cp936::ToUtf8(boxes_[0].text);
    }
    // Moves a query to the row whose field holds the text.
    static void MoveTo(TDataSet* query, const AnsiString& field, const AnsiString& text) {
        for (query->First(); !query->Eof(); query->Next()) {
            if (query->FieldByName(field)->AsString() == text) return;
        }
        FAIL() << cp936::ToUtf8(text) << " not found";
    }
    // Makes the user current and lists its tables, as a click in the users grid does.
    static void PickUser(const AnsiString& user) {
        MoveTo(Form1->qry1, "用户"_a, user);
        ListTablesOf(user);
    }
    static void ListTablesOf(const AnsiString& user) {
        Form1->qry2->SetSQL("SELECT TABLE_NAME as 用户表 FROM SYS.ALL_TABLES WHERE OWNER = '"_a +
                            user + "' order by 用户表"_a);
        Form1->qry2->Open();
    }
    // The favourite texts in the store, in counter order.
    std::vector<AnsiString> StoredFavourites() {
        db::SqliteConnection store(folder_ + "table.mdb", true);
        auto rows = store.Query("select 常用数据表 from tablecy order by id"_a);
        std::vector<AnsiString> texts;
        for (std::size_t r = 0; r < rows->RowCount(); ++r) texts.emplace_back(rows->Bytes(r, 0));
        return texts;
    }
    AnsiString BoxTexts() const {
        AnsiString all;
        for (const ShownBox& box : boxes_) all += box.text + "\n";
        return all;
    }
};

inline const std::vector<AnsiString> kSeedsByCounter = {
    "KPLWE6620370008452.T_RUDATASOURCETYPE", "MVQN572906004387.KJBASEUNITINFO",
    "MVQN572906004387.KJASSISTANTREF", "MVQN572906004387.KJBASEUNITACCOUNT"};
