// The texts that the log-in hands to the main window: connection strings, the
// favourites table and its seeds, and the catalog queries.
#pragma once

#include <array>

#include "TableListQuery.h"
#include "rtl/AnsiString.h"

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<name>;" for the catalog's Create.
AnsiString FavouritesCreationString(const AnsiString& file_name);
AnsiString FavouritesConnectionString(const AnsiString& file_name);
AnsiString FavouritesCreateStatement();
std::array<AnsiString, 4> FavouritesSeeds();
AnsiString FavouritesQuery();
AnsiString UserListQuery();
// The ODBC connection string of a log-in; each value is quoted or braced only
// where it would otherwise change what the string means.
AnsiString OdbcConnectionString(const AnsiString& password, const AnsiString& user,
                                const AnsiString& sid);
