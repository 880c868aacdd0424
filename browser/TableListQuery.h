// The catalog query that lists an owner's tables, shared by the log-in and the
// users grid so that both send the same text.
#pragma once

#include "rtl/AnsiString.h"

// The owner goes between single quotes, each quote in it doubled.
AnsiString TableListQuery(const AnsiString& owner);
