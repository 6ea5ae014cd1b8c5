#include "app/image_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/posix.hpp"

namespace qv::app {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value as its two Base64 characters: three input bytes become two look-ups.
constexpr std::array<char, 8192> make_pairs() {
  std::array<char, 8192> pairs{};
  for (int i = 0; i < 4096; ++i) {
    pairs[2 * i] = ALPHABET[i >> 6];
    pairs[2 * i + 1] = ALPHABET[i & 63];
  }
  return pairs;
}
constexpr std::array<char, 8192> PAIRS = make_pairs();

std::size_t encoded_size(std::size_t n) { return (n + 2) / 3 * 4; }

std::uint16_t pair(unsigned twelve_bits) {
  std::uint16_t two;
  std::memcpy(&two, &PAIRS[2 * twelve_bits], 2);
  return two;
}

void encode_into(const unsigned char* in, std::size_t n, char* out) {
  std::size_t i = 0;
  // Six bytes at a time, read as one word and written as one (the pairs lie in the word
  // in memory order on a little-endian machine).
  static_assert(std::endian::native == std::endian::little);
  for (; i + 8 <= n; i += 6, out += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    word = __builtin_bswap64(word);
    const std::uint64_t chars = std::uint64_t(pair(unsigned(word >> 52))) |
                                std::uint64_t(pair(unsigned(word >> 40) & 0xFFF)) << 16 |
                                std::uint64_t(pair(unsigned(word >> 28) & 0xFFF)) << 32 |
                                std::uint64_t(pair(unsigned(word >> 16) & 0xFFF)) << 48;
    std::memcpy(out, &chars, 8);
  }
  for (; i + 3 <= n; i += 3, out += 4) {
    const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
    std::memcpy(out, &PAIRS[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &PAIRS[2 * (v & 0xFFF)], 2);
  }
  if (std::size_t left = n - i) {
    const unsigned v = unsigned(in[i]) << 16 | (left == 2 ? unsigned(in[i + 1]) << 8 : 0u);
    out[0] = ALPHABET[v >> 18];
    out[1] = ALPHABET[(v >> 12) & 63];
    out[2] = left == 2 ? ALPHABET[(v >> 6) & 63] : '=';
    out[3] = '=';
  }
}

// `head`, the Base64 text of the whole file, `tail`, in one text. The file is read in
// small chunks encoded as they come, so only the answer itself is ever held whole;
// sized by fstat, but read to its end or the cap whatever that said (a file in /proc
// claims 0 bytes and reads on). Only a regular file: a FIFO would wait for a writer and a
// device can be endless. Opened without waiting (a FIFO's open waits too) and judged by
// what was opened, so the name cannot change in between.
Result<std::string> encode_file(const std::string& path, std::string_view head, std::string_view tail) {
  posix::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return fail(posix::os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(posix::os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(posix::os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(std::string(NOT_A_FILE));
  if (info.st_size > off_t(MAX_IMAGE_BYTES)) return fail(too_large());
  const std::size_t expected = info.st_size > 0 ? std::size_t(info.st_size) : 0;

  std::string out;
  std::size_t capacity = head.size() + encoded_size(expected) + tail.size();
  out.reserve(capacity);
  posix::advise_huge_pages(out.data(), capacity);
  out.resize(capacity);
  std::memcpy(out.data(), head.data(), head.size());
  std::size_t at = head.size();

  constexpr std::size_t CHUNK = 3 * 64 * 1024;  // a multiple of 3: only the last chunk pads
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[CHUNK]);
  const std::size_t most = head.size() + encoded_size(MAX_IMAGE_BYTES) + tail.size();
  std::size_t total = 0;
  while (true) {
    std::size_t got = 0;
    if (const std::error_code error = posix::read_full(fd.get(), {chunk.get(), CHUNK}, got))
      return fail(posix::os_error_text(error));
    if (got == 0) break;
    total += got;
    if (total > MAX_IMAGE_BYTES) return fail(too_large());  // the file grew, or claimed too little
    const std::size_t need = at + encoded_size(got) + tail.size();
    if (need > out.size()) out.resize(std::min(std::max(need, out.size() * 2), most));
    encode_into(chunk.get(), got, out.data() + at);
    at += encoded_size(got);
    if (got < CHUNK) break;
  }
  std::memcpy(out.data() + at, tail.data(), tail.size());
  out.resize(at + tail.size());
  return out;
}

// A file larger than the memory left fails this call with the system's text for it,
// not the program.
Result<std::string> encode_within_memory(const std::string& path, std::string_view head, std::string_view tail) {
  try {
    return encode_file(path, head, tail);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return fail(posix::os_error_text(ENOMEM));
}

Result<std::string> data_url(std::string_view path, std::string_view quote) {
  // A path with a NUL in it names no file; opening its prefix would read the wrong one.
  if (path.find('\0') != std::string_view::npos)
    return fail(std::string(READ_IMAGE_FAILED) + "file name contained an unexpected NUL byte");
  const std::string head = std::string(quote) + "data:" + std::string(image_type_for(path)) + ";base64,";
  auto url = encode_within_memory(std::string(path), head, quote);
  if (!url) return fail(std::string(READ_IMAGE_FAILED) + url.error());
  return url;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Equal, ignoring ASCII case. Full Unicode lower-casing gives the same answer here: no
// character outside ASCII lower-cases to one of the table's letters alone.
bool extension_is(std::string_view ext, std::string_view lower) {
  if (ext.size() != lower.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (ascii_lower(ext[i]) != lower[i]) return false;
  return true;
}

}  // namespace

std::string base64_encode(std::span<const unsigned char> bytes) {
  std::string out(encoded_size(bytes.size()), '\0');
  encode_into(bytes.data(), bytes.size(), out.data());
  return out;
}

std::string_view image_type_for(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  if (extension_is(ext, "jpg") || extension_is(ext, "jpeg")) return "image/jpeg";
  if (extension_is(ext, "gif")) return "image/gif";
  if (extension_is(ext, "webp")) return "image/webp";
  if (extension_is(ext, "bmp")) return "image/bmp";
  return "image/png";
}

Result<std::string> read_image_base64(std::string_view path) { return data_url(path, ""); }

Result<std::string> read_image_base64_json(std::string_view path) { return data_url(path, "\""); }

}  // namespace qv::app
