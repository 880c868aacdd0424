// The OLE DB provider "MSDASQL.1": opens an ODBC connection for an OLE DB
// connection string, finding the data source in the registry as the Windows
// driver manager does. Its entry, OpenOdbcConnection, is declared in
// OpenConnection.h: it uses Extended Properties (an ODBC connection string),
// User ID and Password; DSN=name reads HKLM\SOFTWARE\ODBC\ODBC.INI\<name> and
// its driver from "ODBC Data Sources", values in the string winning over the
// data source's. An unknown data source fails with SQLSTATE IM002.
#pragma once

#include "db/OpenConnection.h"
