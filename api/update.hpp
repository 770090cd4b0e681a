// Whether a newer version has been published: the manifest on the maker's site, read and compared
// with the running version. The command never fails; every failure is a sentence in its reply.
#pragma once

#include "api/channel.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::api {

inline constexpr std::string_view PROGRAM_VERSION = "1.5.7";

struct UpdateManifest {
    std::string version;  // trimmed
    std::optional<std::string> date;
    std::optional<std::string> download;
    std::optional<std::string> whats_new;
};

using Version = std::array<std::uint32_t, 3>;

// Three dot-separated parts of 1 to 9 ASCII digits, after trimming.
std::optional<Version> parse_version(std::string_view text);
// The link unchanged when it lies below the download base and can't climb out of it.
std::optional<std::string> check_download_link(const std::optional<std::string>& link);
std::expected<UpdateManifest, std::string> parse_update_manifest(std::span<const std::uint8_t> bytes);
// "newer" or "latest".
json::Value build_update_reply(const UpdateManifest& manifest, std::string_view current);
// Downloads and reads the manifest; a failure is a "failed" reply.
json::Value fetch_update_manifest(const std::string& address, std::string_view current);
// The address from KELVORIN_UPDATE_URL, or the built-in one.
std::string update_manifest_address();

}  // namespace kelvorin::api
