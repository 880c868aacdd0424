// Arbitrary bytes as a hive file: opening either fails with ERegistryException or
// gives a hive whose keys and values can be walked, read and written, never a crash.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "win/Hive.h"

namespace {

void Walk(Hive& hive, Hive::KeyId key, int depth, int& budget) {
    if (depth > 8 || --budget < 0) return;
    for (const AnsiString& name : hive.ValueNames(key)) {
        std::uint32_t type = 0;
        hive.QueryValue(key, name);
        hive.ReadValue(key, name, &type);
    }
    for (const AnsiString& name : hive.SubkeyNames(key)) {
        Walk(hive, hive.FindPath(key, {name}), depth + 1, budget);
    }
}

// The files SQLite keeps beside a hive: an earlier input's must not meet the next.
void RemoveBeside(const std::string& file) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) std::remove((file + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::string file = "/tmp/hive_fuzz_" + std::to_string(getpid()) + ".hive";
    RemoveBeside(file);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        Hive hive(file);
        int budget = 200;
        Hive::KeyId root = hive.Root(HKEY_LOCAL_MACHINE);
        Walk(hive, root, 0, budget);
        Hive::KeyId key = hive.OpenPath(root, {"SOFTWARE", "Fuzz"}, true);
        if (key != 0) {
            hive.SetValue(key, "v", 1, std::string("x\0", 2));
            hive.ReadValue(key, "v", nullptr);
            hive.DeleteKey(key);
        }
    } catch (const ERegistryException&) {
    }
    std::remove(file.c_str());
    RemoveBeside(file);
    std::vector<AnsiString> parts;
    AnsiString text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    Hive::SplitPath(text, parts);
    Hive::Fold(text);
    return 0;
}
