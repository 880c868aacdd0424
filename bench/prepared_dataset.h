// A dataset over rows built in memory, for benchmarks that keep the database
// out of the measurement.
#pragma once

#include <memory>

#include "db/DB.h"

class PreparedDataSet : public TDataSet {
  public:
    explicit PreparedDataSet(std::unique_ptr<db::RowStore> rows) : rows_(std::move(rows)) {}

  protected:
    std::unique_ptr<db::RowStore> OpenResult(std::uint64_t) override { return std::move(rows_); }
    std::shared_ptr<db::Connection> EditConnection() override { Fail("read-only"); }
    AnsiString BaseTable() const override { return {}; }

  private:
    std::unique_ptr<db::RowStore> rows_;
};
