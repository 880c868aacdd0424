// Initialises COM for the test's thread for as long as it lives.
#pragma once

#include "win/ComObj.h"

struct ComThread {
    ComThread() { CoInitialize(); }
    ~ComThread() { CoUninitialize(); }
};
