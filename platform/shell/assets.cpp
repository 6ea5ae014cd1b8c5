// Asset lookup: request path to key, key to plain bytes, key to content type.
#include "platform/shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/hex.hpp"

namespace qv::shell {
namespace {

// A "%" not followed by two hex digits stays as it is: the path then simply names no
// asset. "%00" decodes to a NUL byte, which no key holds.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_digit_value(in[i + 1]);
      int lo = hex_digit_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

std::string asset_key_for_path(std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  std::string_view rest = path;
  if (rest.empty()) {
    rest = "index.html";
  } else if (rest.front() == '/') {
    rest.remove_prefix(1);
  }
  // Components as a path has them: empty ones and "." fall away, ".." stays a
  // component (and so names no asset).
  std::string key;
  key.reserve(rest.size() + 1);
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (key.empty()) key.push_back('/');
  return key;
}

std::optional<std::vector<unsigned char>> EmbeddedAssets::get(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return std::nullopt;
  // The plain size is known, so one call decodes straight into the result; one byte of
  // slack lets a value that decodes to more than its recorded size be caught.
  std::vector<unsigned char> plain(it->plain_size + 1);
  std::size_t decoded = plain.size();
  if (BrotliDecoderDecompress(it->compressed.size(), it->compressed.data(), &decoded, plain.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != it->plain_size) {
    return std::nullopt;
  }
  plain.resize(decoded);
  return plain;
}

std::optional<Asset> EmbeddedAssets::resolve(std::string_view request_path) const {
  std::string key = asset_key_for_path(request_path);
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    if (auto bytes = get(candidate)) {
      return Asset{candidate, std::move(*bytes), content_type_for(candidate)};
    }
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view key) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  std::size_t slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot);
    for (const Type& t : types) {
      if (std::equal(ext.begin(), ext.end(), t.extension.begin(), t.extension.end(),
                     [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; })) {
        return t.content_type;
      }
    }
  }
  return "application/octet-stream";
}

}  // namespace qv::shell
