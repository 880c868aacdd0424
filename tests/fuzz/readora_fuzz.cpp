// Arbitrary bytes as the net service names file: reading must never crash,
// and every value it yields is trimmed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "main.h"
#include "rtl/SysUtils.h"

static bool Trimmed(const std::optional<AnsiString>& value) {
    return !value || *value == Trim(*value);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/readora_fuzzXXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "");
    }();
    if (dir.empty()) abort();
    // readora reads the current folder; the fuzzer's own paths may be relative
    // to the folder it was started in, so each run goes back to it.
    int started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (started_in < 0 || !SetCurrentDir(dir)) abort();
    FILE* file = fopen("tnsnames.ora", "wb");
    if (!file) abort();
    fwrite(data, 1, size, file);
    fclose(file);
    NetServiceNames found = readora();
    if (fchdir(started_in) != 0) abort();
    close(started_in);
    if (!Trimmed(found.host) || !Trimmed(found.port) || !Trimmed(found.sid)) abort();
    return 0;
}
