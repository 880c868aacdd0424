#include "Dispatch.h"

#include "vcl/Forms.h"

namespace vcl {

bool Dispatch(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        // Never let an exception unwind through Qt's event delivery.
        if (Application) {
            try {
                Application->HandleException();
            } catch (...) {
            }
        }
        return false;
    }
}

}  // namespace vcl
