// A damaged tnsnames.ora gives the client's error, never a crash.
#include <cstdint>
#include <string>

#include "db/Provider.h"
#include "db/TnsNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Parse runs outside any try, so it must return entries for any bytes.
    auto entries = db::tns::Parse(text);
    for (const auto& e : entries) {
        for (const auto& alias : e.aliases) {
            try {
                // Every alias of every parsed entry is resolved against the whole list; only
                // EProviderError is accepted.
                db::tns::Resolve(entries, alias);
            } catch (const EProviderError&) {
            }
        }
    }
    try {
        // A fixed name, possibly absent from the input, is resolved too.
        db::tns::Resolve(entries, "tx52744");
    } catch (const EProviderError&) {
    }
    return 0;
}
