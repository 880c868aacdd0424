// The ADO components: TADOConnection (a connection of its own for a
// connection string) and TADOQuery (a dataset over a SQL text with a static
// client cursor, on a connection of its own).
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "db/DB.h"
#include "db/QueryConnections.h"

class TStringList;

enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };

class TADOConnection : public TComponent {
  public:
    explicit TADOConnection(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TADOConnection() override;

    const AnsiString& ConnectionString() const { return connection_string_; }
    // Refused while connected with another text.
    void SetConnectionString(const AnsiString& text);
    bool LoginPrompt() const { return login_prompt_; }
    void SetLoginPrompt(bool value) { login_prompt_ = value; }
    bool Connected() const;
    void Open();
    void Close();
    // Names of the tables and views, system tables too when asked; opens the
    // connection when it is closed.
    void GetTableNames(TStringList* list, bool system_tables = false);

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  private:
    mutable std::mutex mutex_;
    AnsiString connection_string_;
    bool login_prompt_ = true;
    std::unique_ptr<db::Connection> connection_;
};

class TADOQuery : public TDataSet {
  public:
    explicit TADOQuery(TComponent* owner = nullptr) : TDataSet(owner) {}
    ~TADOQuery() override;

    AnsiString SQL() const;
    // Closes the query, also when the text is the same.
    void SetSQL(const AnsiString& text);
    AnsiString ConnectionString() const;
    // Refused while open with another text; the same text changes nothing.
    void SetConnectionString(const AnsiString& text);
    // At most this many rows are fetched when the query opens; 0: all.
    int MaxRecords() const;
    void SetMaxRecords(int value);
    TCursorType CursorType() const { return cursor_type_; }
    void SetCursorType(TCursorType type) { cursor_type_ = type; }
    // Runs the text as a statement that returns no rows.
    void ExecSQL();
    // Ends the Open or ExecSQL that this query runs on another thread, and
    // returns at once: the statement it waits on, and any statement or
    // connecting step it has yet to start, fail. Does nothing while no such
    // operation runs. An operation started on a worker whose stop was
    // requested fails at once, so a stop needs one cancel. Safe from any thread.
    void CancelRunning();

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  protected:
    std::unique_ptr<db::RowStore> OpenResult(std::uint64_t generation) override;
    void CancelSuperseded() override;
    std::shared_ptr<db::Connection> EditConnection() override;
    AnsiString BaseTable() const override;
    std::vector<db::ColumnDesc> DescribeResult() const override;

  private:
    // A connection of the query's own for one operation, held while the
    // pointer lives (see db::QueryConnections); fails at once on a worker
    // whose stop was requested, and for an open (generation given) whose
    // text was replaced or closed.
    std::shared_ptr<db::Connection> Connection(int max_records,
                                               std::optional<std::uint64_t> generation = {});

    TCursorType cursor_type_ = ctOpenForwardOnly;
    int max_records_ = 0;
    AnsiString sql_;
    AnsiString connection_string_;
    db::QueryConnections connections_;
};

// The name after the first FROM of a SELECT text (owner.table as written), or
// empty text when there is none.
AnsiString BaseTableOfSelect(const AnsiString& sql);
