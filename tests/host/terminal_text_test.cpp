// A phone's text shown on the terminal (`sync --info`, a session's error):
// valid UTF-8 stays as it is, control characters and bytes that are not
// UTF-8 go, whichever way they are written.
#include <gtest/gtest.h>

#include "core/text/log_escape.h"

namespace {

struct Case {
    const char* name;
    std::string in, out;
};

const Case kCases[] = {
    {"PlainText", "Nokia 6230i", "Nokia 6230i"},
    {"Utf8Stays", "T\xC3\xA9l\xC3\xA9phone \xE2\x82\xAC \xF0\x9F\x93\xB1", "T\xC3\xA9l\xC3\xA9phone \xE2\x82\xAC \xF0\x9F\x93\xB1"},
    {"C0AndDel", "a\x1b[2Jb\r\nc\td\x7f" "e\x07", "a[2Jbcde"},
    {"C1AsUtf8", "a\xC2\x9B" "31mb\xC2\x80\xC2\x9F" "c", "a31mbc"},
    {"NoBreakSpaceStays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
    {"RawC1Bytes", "a\x9B" "31mb\x85" "c", "a31mbc"},
    {"NotUtf8", "a\xC0\xAF" "b\xED\xA0\x80" "c\xF5\x80\x80\x80" "d\xE2\x82", "abcd"},
    {"Empty", "", ""},
};

class TerminalTextCase : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalTextCase, StripsControlsAndNonUtf8) {
    EXPECT_EQ(syncml::host::TerminalText(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Host, TerminalTextCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
