/*
 * Table-driven tests of ReplaceVersionTag, where each TagCase gives a text, a version and the
 * expected result. Read together, the cases show that both $V$ and $v$ are replaced. They also
 * show that scanning resumes after each replaced tag without rescanning the inserted text, and
 * that unmatched or cut-off dollar signs stay as they are.
 */
#include "version_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TagCase {
    // Used unchanged as the test-name suffix, so it must be a valid test name.
    const char* name;
    std::string text;
    std::string version;
    std::string expected;
};

class ReplaceVersionTagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(ReplaceVersionTagTest, GivesExpectedText) {
    const TagCase& c = GetParam();
    EXPECT_EQ(ReplaceVersionTag(c.text, c.version), c.expected);
}

// Example, "$V$V$" with "2.9": the leading $V$ is replaced, and scanning resumes at "V$", which
// holds no tag, giving "2.9V$".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceVersionTagTest,
    ::testing::Values(TagCase{"WindowCaption", "OrvoLinkscope V$V$(网络连接查看器)", "2.9",
                              "OrvoLinkscope V2.9(网络连接查看器)"},
                      TagCase{"LowerCaseV", "v$v$", "2.9", "v2.9"},
                      TagCase{"EveryOccurrenceAndTextCaseKept", "a$V$b$v$C$V$", "1.0",
                              "a1.0b1.0C1.0"},
                      TagCase{"NoTag", "Orvo $ V $V v$", "2.9", "Orvo $ V $V v$"},
                      TagCase{"EmptyText", "", "2.9", ""},
                      TagCase{"EmptyVersionRemovesTags", "x$V$y$v$z", "", "xyz"},
                      TagCase{"NoOverlapScanGoesOnAfterTag", "$V$V$", "2.9", "2.9V$"},
                      TagCase{"TagAfterLoneDollar", "$$V$$", "2.9", "$2.9$"},
                      TagCase{"TagAtEnd", "V$V$", "2.9", "V2.9"},
                      TagCase{"CutOffTag", "ab$V", "2.9", "ab$V"},
                      TagCase{"InsertedTagNotRescanned", "[$V$]", "$V$", "[$V$]"},
                      TagCase{"InsertedPiecesDoNotFormTag", "$V$V$$", "$", "$V$$"},
                      TagCase{"MultiByteTextAround", "版本$V$版", "2.9", "版本2.9版"}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

}  // namespace
