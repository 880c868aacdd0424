/*
 * Checks that COM initialization is counted per thread. A repeated CoInitialize returns S_FALSE
 * and adds to the count, and another thread starts uninitialized. Each CoUninitialize undoes one
 * call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "win/ComObj.h"

TEST(Com, CountsPerThread) {
    EXPECT_FALSE(IsComInitialized());
    EXPECT_EQ(CoInitialize(), S_OK);
    // Passing nullptr counts the same as no argument.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_TRUE(IsComInitialized());

    bool other_before = true, other_after = false;
    HRESULT other_first = -1;
    std::thread([&] {
        other_before = IsComInitialized();
        // S_OK on the new thread shows the main thread's count is not shared with it.
        other_first = CoInitialize();
        other_after = IsComInitialized();
        CoUninitialize();
    }).join();
    EXPECT_FALSE(other_before);
    EXPECT_EQ(other_first, S_OK);
    EXPECT_TRUE(other_after);

    CoUninitialize();
    EXPECT_TRUE(IsComInitialized());  // one CoInitialize still stands
    CoUninitialize();
    EXPECT_FALSE(IsComInitialized());
    // The next CoInitialize returning S_OK shows the count did not go below zero.
    CoUninitialize();  // one too many does nothing
    EXPECT_EQ(CoInitialize(), S_OK);
    CoUninitialize();
}
