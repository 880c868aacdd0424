// The automation classes this system has, registered on first use of the
// class table (added here rather than by static initialisers, which a static
// library would drop).
#pragma once

#include <utility>
#include <vector>

#include "ole/OleAuto.h"

std::vector<std::pair<AnsiString, OleFactory>> BuiltInOleClasses();
