/*
 * Checks the reply frame, which is a four-byte length, the JSON text and then any raw bytes, and
 * the channel that answers in such frames. json_of unpacks a frame for the channel tests, which
 * enter through call or off_thread.
 */
#include "app/standin_channel.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvorin::app {
namespace {

std::string json_of(const std::vector<std::uint8_t>& reply) {
    EXPECT_GE(reply.size(), 4u);
    // Lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300. The top byte is cast before its shift
    // because 128 or more, shifted by 24, doesn't fit a signed int.
    const std::uint32_t n = reply[0] | reply[1] << 8 | reply[2] << 16 | static_cast<std::uint32_t>(reply[3]) << 24;
    // The length covers the text alone, so this holds only for replies without raw bytes.
    EXPECT_EQ(reply.size(), 4 + n);
    return {reply.begin() + 4, reply.end()};
}

TEST(FrameReply, LengthTextThenBytes) {
    EXPECT_EQ(frame_reply("{}"), (std::vector<std::uint8_t>{2, 0, 0, 0, 0x7b, 0x7d}));
    const std::uint8_t raw[] = {9, 8};
    EXPECT_EQ(frame_reply("1", raw), (std::vector<std::uint8_t>{1, 0, 0, 0, '1', 9, 8}));
    // 300 is 0x012c, so the second length byte is 1.
    EXPECT_EQ(frame_reply(std::string(300, ' '))[1], 1);
}

TEST(StandinChannel, InitGivesTheFormatNamesInOrder) {
    StandinChannel channel;
    EXPECT_EQ(json_of(channel.call("init", "%7B%7D", {})),
              "{\"formats\":[\"hires\",\"koala\",\"hiresspr\",\"koalaspr\",\"hiresbdr\",\"koalabdr\",\"hiresfull\","
              "\"koalafull\",\"hiresbdr-ntsc\",\"koalabdr-ntsc\",\"hiresfull-ntsc\",\"koalafull-ntsc\",\"hiresfli\","
              "\"koalafli\",\"afli\",\"fli\",\"ecm\",\"hireschars\",\"mcchars\",\"ecmchars\",\"sprites\",\"hires16\","
              "\"hires16full\",\"hires16pal\",\"mixed\",\"chunky160\",\"chunky80\",\"hires240\",\"koalascpu\"]}");
}

TEST(StandinChannel, EveryOtherCommandIsNotAvailableYet) {
    StandinChannel channel;
    EXPECT_EQ(json_of(channel.call("render", "", {})), "{\"error\":\"render isn't available in this build yet.\"}");
    // The command's name is put into the message as it came, so an empty one leaves a leading
    // blank.
    EXPECT_EQ(json_of(channel.call("", "", {})), "{\"error\":\" isn't available in this build yet.\"}");
    EXPECT_EQ(json_of(channel.off_thread("read_clipboard", "", {})),
              "{\"error\":\"read_clipboard isn't available in this build yet.\"}");
    // init is known but bound to the window's thread, so it gets a different error from the
    // commands above.
    EXPECT_EQ(json_of(channel.off_thread("init", "", {})), "{\"error\":\"init doesn't run off the window's thread\"}");
}

}  // namespace
}  // namespace kelvorin::app
