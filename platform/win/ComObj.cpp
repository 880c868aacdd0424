/*
 * Counts CoInitialize calls for each thread; only the thread's first call returns S_OK.
 */
#include "win/ComObj.h"

namespace {
thread_local int com_init_count = 0;
}

HRESULT CoInitialize(void*) { return com_init_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
    if (com_init_count > 0) --com_init_count;
}

bool IsComInitialized() { return com_init_count > 0; }
