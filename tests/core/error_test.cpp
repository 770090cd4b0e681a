/*
 * Pins the texts, variant numbers and error kinds that callers see, so a reworded message or a
 * reordered variant fails here. Plain values go into EngineError or IoError, and the exact display
 * or debug string is compared. System failures start as an errno, get their kind in from_errno and
 * their sentence in on_path, and EngineError then prints the result. The last tests cover digit
 * grouping and the check that throws.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>

namespace kelvorin::core {
namespace {

TEST(EngineError, DisplayTextsByKind) {
    EXPECT_EQ(EngineError::msg("The picture is empty.").display(), "The picture is empty.");
    EXPECT_EQ(EngineError(ImageError{"truncated file"}).display(), "couldn't read the picture: truncated file");
    // The text is shown as given: neither the kind nor os_code is added to it.
    EXPECT_EQ(EngineError(IoError{.kind = IoErrorKind::not_found, .text = "No such file or directory (os error 2)", .os_code = 2, .inner = nullptr}).display(),
              "No such file or directory (os error 2)");
    // The position is appended only where one was given; without it the message stands alone, as
    // in the next check.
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
    // Wrapping must add no prefix of its own: both sides read "couldn't read the picture: bad
    // CRC", and only the debug form shows the Io layer.
    EXPECT_EQ(EngineError(io).display(), inner.display());
    EXPECT_EQ(EngineError(io).debug(), "Io(Custom { kind: Other, error: Image(\"bad CRC\") })");
}

TEST(EngineError, DebugForms) {
    const EngineError e = EngineError::msg("say \"hi\"\n");
    EXPECT_EQ(e.debug(), "Msg(\"say \\\"hi\\\"\\n\")");
    // The true argument spreads the form over lines, with a four-space indent and a trailing
    // comma; the quotes and the newline stay escaped in both forms.
    EXPECT_EQ(e.debug(true), "Msg(\n    \"say \\\"hi\\\"\\n\",\n)");
}

TEST(EngineError, IoErrorKindsFromErrno) {
    EXPECT_EQ(IoError::from_errno(ENOENT).kind, IoErrorKind::not_found);
    EXPECT_EQ(IoError::from_errno(EACCES).kind, IoErrorKind::permission_denied);
    EXPECT_EQ(IoError::from_errno(EIO).kind, IoErrorKind::other);
}

// A failure on a file the user chose names it and gives the reason in words; the kind and the
// code stay for the callers that tell them apart.
TEST(EngineError, AFailureOnAPathNamesIt) {
    struct Case {
        int code;
        FileAction action;
        std::string reason;
    };
    // The action chooses the reason where one code has two meanings: ENOENT is a missing folder on
    // a write but a missing file on a read. EIO keeps the system's words and its number.
    const Case cases[] = {
        {ENOENT, FileAction::write, "the folder doesn't exist"},
        {ENOENT, FileAction::read, "it doesn't exist"},
        {EISDIR, FileAction::write, "it is a folder"},
        {ENOTDIR, FileAction::read, "a part of its path isn't a folder"},
        {EACCES, FileAction::write, "permission denied"},
        {EROFS, FileAction::write, "the disk is read-only"},
        {ENOSPC, FileAction::write, "the disk is full"},
        {EFBIG, FileAction::write, "it is larger than this system lets a file grow"},
        {EIO, FileAction::read, "input/output error (os error 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const IoError named = IoError::from_errno(c.code).on_path(c.action, "/home/u/pics/x.kla");
        EXPECT_EQ(EngineError(named).display(),
                  std::string(c.action == FileAction::write ? "Couldn't write" : "Couldn't read") +
                      " /home/u/pics/x.kla: " + c.reason + ".");
        EXPECT_EQ(named.kind, IoError::from_errno(c.code).kind);
        EXPECT_EQ(named.os_code, c.code);
    }
    // A failure of the program's own keeps its words, without a second full stop.
    EXPECT_EQ(EngineError(IoError::from_system({0, "the path holds a NUL character."}).on_path(FileAction::write, "a"))
                  .display(),
              "Couldn't write a: the path holds a NUL character.");
}

TEST(FormatThousands, GroupsOfThreeFromTheRight) {
    // The largest value has 20 digits and 6 commas, 26 characters in all, and its group 073 must
    // keep the leading zero.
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
    // EXPECT_THROW also accepts a class derived from std::logic_error, so this doesn't pin the
    // exact type.
    EXPECT_THROW(ensure(false, "broken"), std::logic_error);
    EXPECT_NO_THROW(ensure(true, "fine"));
}

}  // namespace
}  // namespace kelvorin::core
