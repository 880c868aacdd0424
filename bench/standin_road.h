// The stand-in server as the system sees it after a log-in: a private registry
// hive with the data source and TNS_ADMIN, and a tnsnames.ora naming the server.
#pragma once

#include <string>

struct StandInRoad {
    std::string host, port, sid, user, password;
    std::string dir;  // the private hive and net service names file

    // Reads what scripts/standin-db writes to standin.env; exits with a message
    // when the variables are missing or the host is not loopback.
    static StandInRoad FromEnvironment();
    // Makes the private folder, points VESKAL_REGISTRY at its hive and writes
    // the log-in's registry keys and tnsnames.ora.
    void Install();
    void Remove();

    // The log-in's OLE DB string for the data source.
    std::string LoginString() const;
    // A driver string straight to the stand-in driver, with the given settings appended.
    std::string DriverString(const std::string& extra) const;
};
