// The one entry from Qt into component handlers: runs the handler and hands any
// exception to Application->HandleException (the standard error box), so the
// message loop goes on.
#pragma once

#include <functional>

namespace vcl {

// True when the handler ended normally, false when it raised.
bool Dispatch(const std::function<void()>& handler);

}  // namespace vcl
