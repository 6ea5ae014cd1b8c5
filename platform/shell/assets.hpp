// The embedded web assets: a constant table, generated at build time from the built web
// UI, of Brotli-compressed files keyed by URL path, and the lookup that turns a request
// path into an entry. Nothing is read from disk and nothing is cached: every lookup
// decompresses the stored bytes anew, so concurrent lookups need no lock.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

// One file of the built web UI. `key` begins with "/" and uses "/" between folders.
struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> compressed;
  std::size_t plain_size;
};

// A served asset: the entry's key, its plain bytes and the content type for its key.
struct Asset {
  std::string key;
  std::vector<unsigned char> bytes;
  std::string_view content_type;
};

// The table. It refers to constant data compiled into the program; copying or moving it
// copies two views, never the bytes.
class EmbeddedAssets {
 public:
  // `entries` must be sorted by key (the generator writes them so).
  EmbeddedAssets(std::span<const AssetEntry> entries, std::span<const std::string_view> script_hashes)
      : entries_(entries), script_hashes_(script_hashes) {}

  std::span<const AssetEntry> entries() const { return entries_; }

  // Content-security-policy source expressions, one per script asset:
  // "'sha256-" + Base64 of the SHA-256 of the plain script + "'".
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

  // The plain bytes of the entry with exactly this key; nothing when there is no such
  // entry or its value fails to decompress to its recorded size.
  std::optional<std::vector<unsigned char>> get(std::string_view key) const;

  // Resolves a request path: one trailing "/" removed, percent-decoded, empty meaning
  // "index.html", then the key, key + ".html", key + "/index.html" and "/index.html" in
  // turn. Nothing only when none of them holds a decodable entry.
  std::optional<Asset> resolve(std::string_view request_path) const;

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::string_view> script_hashes_;
};

// The lookup key for a request path (steps 1 to 3 of the resolution): exposed for tests.
std::string asset_key_for_path(std::string_view request_path);

// The content type the shell serves for a key, chosen by its extension.
std::string_view content_type_for(std::string_view key);

}  // namespace qv::shell
