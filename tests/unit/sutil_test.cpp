/*
 * Tests Sutil::Format's placeholder substitution and the ERRORLOG and DEBUGLOG frames written to
 * standard output. Format fills each %s in turn from its arguments. Spare arguments are dropped,
 * missing ones leave %s in place, other % sequences pass through, and inserted text is not scanned
 * again. The log tests capture stdout and compare whole frames.
 */
#include "codec/Sutil.h"

#include <string>

#include <gtest/gtest.h>

#include "test_util.h"

namespace {

using testutil::CaptureStdout;

TEST(SutilFormat, Substitution) {
    // Built with an explicit length of 3 so the NUL stays inside; Format must copy all three
    // bytes.
    const std::string with_nul("a\0b", 3);
    const std::string self_ref = "%s";
    struct Case {
        std::string got;
        std::string want;
    };
    // %% is no escape here: in "%%s" the first % stays literal and %s takes "x", giving "%x".
    const Case cases[] = {
        {Sutil::Format("addr %s", std::string("abc")), "addr abc"},
        {Sutil::Format("addr %s"), "addr %s"},
        {Sutil::Format("no placeholder", std::string("x")), "no placeholder"},
        {Sutil::Format(""), ""},
        {Sutil::Format("", "x"), ""},
        {Sutil::Format("%s and %s", "one"), "one and %s"},
        {Sutil::Format("%s%s", "a", "b"), "ab"},
        {Sutil::Format("%s|%s", std::string("1"), std::string("2")), "1|2"},
        {Sutil::Format("%s-%s", "a", "b", "c"), "a-b"},
        {Sutil::Format("50%", "x"), "50%"},
        {Sutil::Format("%d %x %", "x"), "%d %x %"},
        {Sutil::Format("%%s", "x"), "%x"},
        {Sutil::Format("[%s]", self_ref), "[%s]"},
        {Sutil::Format("[%s][%s]", self_ref, "y"), "[%s][y]"},
        {Sutil::Format("<%s>", with_nul), std::string("<a\0b>", 5)},
        {Sutil::Format("%S %s", "x"), "%S x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testutil::Bytes(c.got), testutil::Bytes(c.want));
    }
}

TEST(SutilFormat, CharPointerArgumentsStopAtNul) {
    // Bytes follow the first NUL, and both pointer kinds must stop there, so "c" never appears.
    char buf[] = {'a', 'b', '\0', 'c', '\0'};
    char* mutable_text = buf;
    const char* const_text = buf;
    EXPECT_EQ(Sutil::Format("%s/%s", mutable_text, const_text), "ab/ab");
}

TEST(SutilFormat, FormatEndsAtItsFirstNul) { EXPECT_EQ(Sutil::Format("ab\0%s", "x"), "ab"); }

TEST(SutilFormat, BuildFormatTargetDirectly) {
    EXPECT_EQ(Sutil::BuildFormatTarget("%s=%s", {"k", "v"}), "k=v");
    EXPECT_EQ(Sutil::BuildFormatTarget("%", {"k"}), "%");
    EXPECT_EQ(Sutil::BuildFormatTarget("%s", {}), "%s");
}

// The whole frame, byte for byte, with the path and line this very file gives.
TEST(SutilLog, ErrorAndDebugFrames) {
    CaptureStdout cap;
    // __LINE__ + 1 is the line of the macro call below, so nothing may be inserted between them.
    const int error_line = __LINE__ + 1;
    ERRORLOG("pkey is nullptr!");
    const int debug_line = __LINE__ + 1;
    DEBUGLOG("addr %s", std::string("1abc"));
    // Each frame is the colour code (31 for errors, 33 for debug), the tag, [path:line]:, the
    // message, the reset code and a newline.
    const std::string want = std::string("\x1b[31mError:[") + __FILE__ + ":" +
                             std::to_string(error_line) + "]:pkey is nullptr!\x1b[0m\n" +
                             "\x1b[33mdebug:[" + __FILE__ + ":" + std::to_string(debug_line) +
                             "]:addr 1abc\x1b[0m\n";
    EXPECT_EQ(cap.text(), want);
}

TEST(SutilLog, EmptyMessageKeepsWholeFrame) {
    CaptureStdout cap;
    ERRORLOG("");
    EXPECT_EQ(testutil::strip_log_paths(cap.text()), testutil::error_line(""));
}

TEST(SutilLog, MessageArgumentsAreNotScannedAgain) {
    CaptureStdout cap;
    // The first argument is itself "%s", inserted as plain text.
    ERRORLOG("%s %s", "%s", "x");
    EXPECT_EQ(testutil::strip_log_paths(cap.text()), testutil::error_line("%s x"));
}

}  // namespace
