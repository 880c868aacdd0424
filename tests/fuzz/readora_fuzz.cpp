// Arbitrary bytes as the net service names file: reading must never crash,
// and every value it yields is trimmed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "main.h"
#include "rtl/SysUtils.h"

static bool Trimmed(const std::optional<AnsiString>& value) {
    return !value || *value == Trim(*value);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const bool in_temp_dir = [] {
        char dir[] = "/tmp/readora_fuzzXXXXXX";
        return mkdtemp(dir) && SetCurrentDir(dir);
    }();
    if (!in_temp_dir) abort();
    FILE* file = fopen("tnsnames.ora", "wb");
    fwrite(data, 1, size, file);
    fclose(file);
    NetServiceNames found = readora();
    if (!Trimmed(found.host) || !Trimmed(found.port) || !Trimmed(found.sid)) abort();
    return 0;
}
