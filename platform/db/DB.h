// Datasets: TField reads and writes the current (or active) row of its
// TDataSet; TDataSource links a dataset to the controls that show it. A
// dataset keeps its whole result in a row store (a static client cursor).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "db/Provider.h"
#include "rtl/Classes.h"
#include "rtl/Component.h"

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet;

// A field object lives as long as its dataset: when a result goes (Close, a
// new result), its fields are retired, not freed, so a TField* held elsewhere
// never dangles. A retired field reads and writes nothing: it fails as an
// unknown field does. A later result with a column of the same name takes the
// object back, so the retired ones never outnumber the names seen.
class TField : public TObject {
  public:
    TField(TDataSet* dataset, int index, db::ColumnDesc desc);

    const AnsiString& FieldName() const { return desc_.name; }
    db::FieldType DataType() const { return desc_.type; }
    int Index() const { return index_; }
    int Size() const { return static_cast<int>(desc_.size); }
    TDataSet* DataSet() const { return dataset_; }
    TAlignment Alignment() const;

    // The value of the active row: empty text for NULL and for a dataset
    // without rows.
    AnsiString AsString() const;
    AnsiString DisplayText() const { return AsString(); }
    bool IsNull() const;
    // Writes the value into the row being edited or inserted.
    void SetValue(const AnsiString& value);
    void SetAsString(const AnsiString& value) { SetValue(value); }
    void Clear();

  private:
    friend class TDataSet;
    // Fails unless the field belongs to the dataset's current result.
    void CheckAttached() const;

    TDataSet* dataset_;
    int index_;
    db::ColumnDesc desc_;
};

// Receives a dataset's changes; called on the thread that made the change.
class TDataLink {
  public:
    virtual ~TDataLink() = default;
    virtual void DataSetChanged() = 0;
    // The dataset is being destroyed: forget it, do not unlink.
    virtual void DataSetDestroyed() {}
};

class TDataSet : public TComponent {
  public:
    explicit TDataSet(TComponent* owner = nullptr);
    ~TDataSet() override;

    // Fetches the result outside the lock. A later Close or SetSQL supersedes
    // it: the provider's statement is cancelled, a result that comes back
    // anyway is dropped, the dataset stays as that later call left it, and
    // this Open fails with "<name>: Operation cancelled".
    void Open();
    // Each Close (SetSQL closes) begins a new generation: what a thread set,
    // it can later tell apart from what others set since.
    std::uint64_t Generation() const;
    // Open, only while the generation given still stands: else it fails as a
    // superseded Open does.
    void OpenIn(std::uint64_t generation);
    // Fails as a superseded Open does unless the generation given stands.
    void CheckGeneration(std::uint64_t generation) const;
    void Close();
    bool Active() const;
    TDataSetState State() const;

    void First();
    void Next();
    void Prior();
    void Last();
    void MoveBy(int distance);
    bool Eof() const;
    bool Bof() const;
    // 1-based position of the active row; -1 while empty or inserting.
    int RecNo() const;
    void SetRecNo(int value);
    int RecordCount() const;
    bool IsEmpty() const;

    int FieldCount() const;
    TField* Fields(int index) const;
    TField* FieldByName(const AnsiString& name) const;
    TField* FindField(const AnsiString& name) const;
    // The names of the fields in field order; while the dataset is closed, the
    // names of its field definitions: the columns that opening it would give,
    // found without fetching rows.
    void GetFieldNames(class TStringList* list) const;

    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // Every public operation holds this lock; a control that reads several
    // values in a row (a grid painting) holds it for the whole read.
    std::recursive_mutex& Lock() const { return mutex_; }

    // Makes a row the active record for field reads and RecNo, without moving
    // the current row; for controls that draw rows other than the current one.
    class ActiveRecordScope {
      public:
        ActiveRecordScope(TDataSet& dataset, int row);
        ~ActiveRecordScope();

      private:
        TDataSet& dataset_;
        std::optional<int> saved_;
    };
    // Rows as the dataset shows them: stored rows plus a row being inserted.
    int DisplayRowCount() const;
    // 0-based index of the current row among the displayed ones, -1 when none.
    int CurrentRow() const;
    void SetCurrentRow(int row);

    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);

  protected:
    // Fetches the whole result for the text of the generation given; runs
    // without the lock, and may stop early once that generation is gone.
    virtual std::unique_ptr<db::RowStore> OpenResult(std::uint64_t generation) = 0;
    // Close calls it, under the lock: ends, without waiting, whatever the
    // provider still runs for the dataset's Open.
    virtual void CancelSuperseded() {}
    // The connection for an edit, held for the edit's call.
    virtual std::shared_ptr<db::Connection> EditConnection() = 0;
    virtual AnsiString BaseTable() const = 0;
    // The columns of the result that OpenResult would fetch, found without
    // fetching it; runs without the lock. None where the dataset cannot tell.
    virtual std::vector<db::ColumnDesc> DescribeResult() const { return {}; }
    // Whether the generation given still stands; needs no lock.
    bool GenerationStands(std::uint64_t generation) const { return generation_ == generation; }
    void CheckActive() const;
    [[noreturn]] void Fail(const AnsiString& text) const;
    void Changed();

  private:
    friend class TField;
    // The row store index of the active row, or -1 for the insert buffer / none.
    int ActiveIndex() const;
    // The active row's cell: nullopt for NULL or for no row at all.
    std::optional<std::string_view> ActiveCell(int field) const;
    void CheckBrowseMode();
    db::RowLocator LocatorOf(int row);
    db::RowLocator UpdateLocatorOf(int row);
    void InstallResult(std::unique_ptr<db::RowStore> rows);
    void RetireFields();
    std::vector<AnsiString> FieldNames() const;

    mutable std::recursive_mutex mutex_;
    std::unique_ptr<db::RowStore> rows_;
    std::vector<std::unique_ptr<TField>> fields_;
    // By name, for the next result to take back; names may repeat in a result.
    std::unordered_multimap<AnsiString, std::unique_ptr<TField>> retired_fields_;
    // Advanced by every Close (SetSQL closes), under the lock: an open installs
    // its result only while the generation it started in still holds. Read
    // without the lock by GenerationStands.
    std::atomic<std::uint64_t> generation_{0};
    TDataSetState state_ = dsInactive;
    int current_ = 0;  // row store index of the current row
    bool bof_ = true;
    bool eof_ = true;
    std::optional<int> active_override_;
    // The row being edited or inserted, and whether a value was set in it.
    std::vector<db::RowStore::Cell> buffer_;
    std::vector<bool> assigned_;
    bool modified_ = false;
    std::vector<TDataLink*> links_;
};

class TDataSource : public TComponent {
  public:
    explicit TDataSource(TComponent* owner = nullptr) : TComponent(owner) {}
    TDataSet* DataSet() const { return dataset_; }
    void SetDataSet(TDataSet* dataset) { dataset_ = dataset; }
    bool AutoEdit() const { return auto_edit_; }
    void SetAutoEdit(bool value) { auto_edit_ = value; }

    bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader) override;

  private:
    TDataSet* dataset_ = nullptr;
    bool auto_edit_ = true;
};
