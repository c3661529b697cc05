#include "core/VariantList.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(VariantFiles, ListKeepsLinesAsTheyStand) {
    std::string longPath = "C:\\" + std::string(400, 'p') + ".vpl";
    EXPECT_EQ(parseVariantList("a.vpl\r\n\r\nb.vpl \na.vpl\n" + longPath + "\nlast.vpl"),
              (std::vector<std::string>{"a.vpl", "b.vpl ", "a.vpl", longPath, "last.vpl"}));
    EXPECT_TRUE(parseVariantList("").empty());
    EXPECT_TRUE(readVariantList("C:\\no\\such\\list.txt", test::fakePaths()).empty());
}

} // namespace
} // namespace quarn
