// COM initialisation of a thread: a per-thread count, as the component object
// library keeps it. Objects that need COM ask IsComInitialized().
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// What a call that needs COM answers on a thread without it.
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// S_OK for the thread's first call, S_FALSE when COM is already initialised on it;
// every call must be matched by a CoUninitialize.
HRESULT CoInitialize(void* reserved = nullptr);
// Undoes one CoInitialize of this thread; does nothing when there is none.
void CoUninitialize();
bool IsComInitialized();
