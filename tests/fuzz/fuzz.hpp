// What the fuzz targets share: the input as bytes or text, a check that stops the run when an
// invariant of a reader's result breaks, a private folder and file to hand readers that take a
// path, and a peer on 127.0.0.1 that answers with the input for the clients that read from a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace kelvorin::fuzz {

inline std::span<const std::uint8_t> bytes_of(const std::uint8_t* data, std::size_t size) { return {data, size}; }
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A broken invariant: the input found a fault, so the fuzzer keeps it.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A private folder, made once a process and removed at its end.
const std::string& private_folder();

// The input in a file of the private folder; every call overwrites the same file.
std::string input_file(std::span<const std::uint8_t> bytes, std::string_view name);

// A reply of a command that found a broken invariant instead of failing with a sentence.
inline bool is_internal_error(std::string_view failure) { return failure.starts_with("internal error"); }

// A listening socket on 127.0.0.1 at a free port, made once a process.
class LoopbackPeer {
public:
    static LoopbackPeer& get();
    std::uint16_t port() const { return port_; }
    // Takes the connection a client has just opened, sends it `bytes` and closes its side for
    // writing; the connection is closed at the next call or at the end.
    void answer(std::span<const std::uint8_t> bytes);

private:
    LoopbackPeer();
    int listen_fd_ = -1;
    int open_fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace kelvorin::fuzz
