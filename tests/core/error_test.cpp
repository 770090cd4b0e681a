#include "core/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

namespace kelvorin::core {
namespace {

TEST(EngineError, DisplayTextsByKind) {
    EXPECT_EQ(EngineError::msg("The picture is empty.").display(), "The picture is empty.");
    EXPECT_EQ(EngineError(ImageError{"truncated file"}).display(), "couldn't read the picture: truncated file");
    EXPECT_EQ(EngineError(IoError{.kind = IoErrorKind::not_found, .text = "No such file or directory (os error 2)", .os_code = 2, .inner = nullptr}).display(),
              "No such file or directory (os error 2)");
    EXPECT_EQ(EngineError(JsonError{"missing field `x`", 3, 14}).display(), "missing field `x` at line 3 column 14");
    EXPECT_EQ(EngineError(JsonError{"invalid type: null, expected u8"}).display(), "invalid type: null, expected u8");
}

TEST(EngineError, VariantNumbersFollowTheirOrder) {
    EXPECT_EQ(EngineError::msg("m").index(), 0u);
    EXPECT_EQ(EngineError(ImageError{"i"}).index(), 1u);
    EXPECT_EQ(EngineError(IoError{}).index(), 2u);
    EXPECT_EQ(EngineError(JsonError{}).index(), 3u);
}

TEST(EngineError, WrappedAsIoErrorDisplaysUnchanged) {
    const EngineError inner(ImageError{"bad CRC"});
    const IoError io = IoError::wrap(inner);
    EXPECT_EQ(io.kind, IoErrorKind::other);
    EXPECT_EQ(EngineError(io).display(), inner.display());
    EXPECT_EQ(EngineError(io).debug(), "Io(Custom { kind: Other, error: Image(\"bad CRC\") })");
}

TEST(EngineError, DebugForms) {
    const EngineError e = EngineError::msg("say \"hi\"\n");
    EXPECT_EQ(e.debug(), "Msg(\"say \\\"hi\\\"\\n\")");
    EXPECT_EQ(e.debug(true), "Msg(\n    \"say \\\"hi\\\"\\n\",\n)");
}

TEST(EngineError, IoErrorKindsFromErrno) {
    EXPECT_EQ(IoError::from_errno(ENOENT).kind, IoErrorKind::not_found);
    EXPECT_EQ(IoError::from_errno(EACCES).kind, IoErrorKind::permission_denied);
    EXPECT_EQ(IoError::from_errno(EIO).kind, IoErrorKind::other);
}

TEST(FormatThousands, GroupsOfThreeFromTheRight) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(format_thousands(n), text) << n;
}

TEST(Panic, IsALogicError) {
    EXPECT_THROW(ensure(false, "broken"), std::logic_error);
    EXPECT_NO_THROW(ensure(true, "fine"));
}

}  // namespace
}  // namespace kelvorin::core
