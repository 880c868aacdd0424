// The stand-in server's settings from the environment, and a private registry
// hive and TNS_ADMIN folder that describe it as the log-in would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/Provider.h"

struct StandIn {
    std::string host, port, sid, user, password;
};

class OdbcFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The net service names file that the log-in writes, for this SID, host and port.
    void WriteTnsNames(const std::string& sid, const std::string& host, const std::string& port,
                       bool append = false);
    // The data source keys that the log-in writes.
    void RegisterDataSource(const std::string& dsn, const std::string& user);
    // The log-in's ODBC connection string.
    std::string LoginString(const std::string& user, const std::string& password,
                            const std::string& sid) const;
    std::unique_ptr<db::Connection> Open() const;

    StandIn server_;
    std::string dir_;
};
