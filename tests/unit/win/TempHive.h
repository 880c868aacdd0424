// A private folder for one test with VESKAL_REGISTRY pointing at a hive in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a fresh mkdtemp folder, and VESKAL_REGISTRY names registry.hive inside it, which
// need not exist yet. TearDown clears the variable and deletes the folder with all it holds.
class TempHive : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/veskal-win-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        hive_ = dir_ + "/registry.hive";
        // Overwrite is set, so a value left by an earlier test is replaced.
        setenv("VESKAL_REGISTRY", hive_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VESKAL_REGISTRY");
        std::filesystem::remove_all(dir_);
    }

    static std::string ReadFile(const std::string& name) {
        std::ifstream f(name, std::ios::binary);
        // A missing file gives an empty string, since the unopened stream yields no characters.
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void WriteFile(const std::string& name, const std::string& bytes) {
        // trunc drops any earlier content before the bytes are written.
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string dir_;
    std::string hive_;
};
