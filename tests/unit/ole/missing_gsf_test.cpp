// The workbook writer on a machine without the compound file library (built
// to load a library name that no machine has): each save fails, and standard
// error names the library once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ole/XlsWorkbook.h"
#include "rtl/Exceptions.h"

TEST(MissingCompoundFileLibrary, SavesFailAndStandardErrorNamesItOnce) {
    char pattern[] = "/tmp/veskal-xls.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    XlsSheet sheet;
    sheet.SetText(0, 0, u"x");
    testing::internal::CaptureStderr();
    EXPECT_THROW(SaveXlsWorkbook(sheet, dir + "/first.xls"), Exception);
    EXPECT_THROW(SaveXlsWorkbook(sheet, dir + "/second.xls"), Exception);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("Workbooks cannot be written without " VESKAL_GSF_SONAME ": ", 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}
