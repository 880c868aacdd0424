// The readora fuzz target, run as a plain function: the fuzzer reads its seeds
// by paths relative to the folder it started in, so the target must leave it.
#include <gtest/gtest.h>

#include <string>

#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size);

TEST(ReadoraFuzzTarget, LeavesTheWorkingFolderAsItFoundIt) {
    const AnsiString before = GetCurrentDir();
    const std::string seed = "(HOST = x)(PORT = 1)\r\n";
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const unsigned char*>(seed.data()),
                                         seed.size()),
                  0);
        EXPECT_EQ(GetCurrentDir(), before);
    }
}
