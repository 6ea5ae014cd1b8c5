// The embedded asset table: request-path resolution, decompression, content types and
// script hashes, on a small fixture table and on the real table of the built web UI.
#include "platform/shell/assets.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "config/web_assets.hpp"

namespace qv::assets {
// Declared here so the tests below can reach the small fixture table; each test calls it anew
// instead of sharing one table.
shell::EmbeddedAssets fixture_assets();
}

namespace {

using qv::shell::AssetEntry;
using qv::shell::EmbeddedAssets;

// Copies the bytes into a std::string so EXPECT_EQ compares and prints them as text; every byte,
// NUL included, is kept as is.
std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// name becomes the test's name suffix, so it must be unique and a valid test name; path is what is
// passed to resolve and key is the table key the answer must carry.
struct ResolveCase {
  std::string name;
  std::string path;
  std::string key;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

// Every case expects an answer: unknown, malformed or refused paths fall back to "/index.html"
// instead of answering nothing.
TEST_P(ResolveTest, AnswersTheExpectedEntry) {
  auto asset = qv::assets::fixture_assets().resolve(GetParam().path);
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->key, GetParam().key);
}

// Cases cover several rules. Empty and root paths give the page. Names without extension try
// ".html", then "/index.html" in that folder. Percent escapes are decoded before the path is
// split, so "%2F" becomes a slash and "%25" a percent sign. Empty and "." components drop out. A
// bad escape, an encoded NUL or a ".." segment gives the fallback page, never a parent entry. The
// last two cases check that a 1 MiB name and 100000 slashes still get an answer.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveTest,
    testing::Values(ResolveCase{"BareOrigin", "", "/index.html"},
                    ResolveCase{"Root", "/", "/index.html"},
                    ResolveCase{"PageWithoutExtension", "/notes", "/notes.html"},
                    ResolveCase{"PageWithTrailingSlash", "/notes/", "/notes.html"},
                    ResolveCase{"FolderIndex", "/sub", "/sub/index.html"},
                    ResolveCase{"ScriptWithSlashAppended", "/app.js/", "/app.js"},
                    ResolveCase{"OnlyOneTrailingSlashRemoved", "/app.js//", "/app.js"},
                    ResolveCase{"UnknownPathAnswersThePage", "/missing/deep/path", "/index.html"},
                    ResolveCase{"PercentEncodedName", "/100%25.txt", "/100%.txt"},
                    ResolveCase{"EncodedSlash", "%2Fapp.js", "/app.js"},
                    ResolveCase{"WithoutLeadingSlash", "app.js", "/app.js"},
                    ResolveCase{"EmptyAndDotComponentsFallAway", "//sub/./index.html", "/sub/index.html"},
                    ResolveCase{"LonePercent", "%", "/index.html"},
                    ResolveCase{"PercentAtEnd", "/app.js%", "/index.html"},
                    ResolveCase{"OneHexDigit", "/%z", "/index.html"},
                    ResolveCase{"NoHexDigits", "/%zz", "/index.html"},
                    ResolveCase{"EncodedNul", "/%00", "/index.html"},
                    ResolveCase{"NulInsideName", "/app.js%00", "/index.html"},
                    ResolveCase{"ParentSegmentNamesNothing", "/sub/../app.js", "/index.html"},
                    ResolveCase{"EncodedParentSegment", "/%2E%2E/app.js", "/index.html"},
                    ResolveCase{"VeryLongPath", "/" + std::string(1 << 20, 'a'), "/index.html"},
                    ResolveCase{"ManySlashes", std::string(100000, '/'), "/index.html"}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });

// "/notes" resolves to "/notes.html", and bytes holds the decompressed content, not the stored
// compressed value.
TEST(Assets, ServesPlainBytesWithContentType) {
  auto asset = qv::assets::fixture_assets().resolve("/notes");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(text(asset->bytes), "notes page\n");
  EXPECT_EQ(asset->content_type, "text/html; charset=utf-8");
}

TEST(Assets, ContentTypesByExtension) {
  // The type follows the extension of the last path component, ignoring case: "/ICON.SVG" is SVG,
  // while "/dir.js/file" has a dot only in a folder name and gets the generic type.
  const std::pair<std::string, std::string> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-B2.js", "text/javascript; charset=utf-8"},
      {"/assets/index-C5.css", "text/css; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/ICON.SVG", "image/svg+xml"},
      {"/tray.png", "image/png"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(qv::shell::content_type_for(key), type);
  }
}

// An entry whose value does not decompress, or decompresses to a size other than its recorded one,
// counts as absent. For wrong_size, the one-byte stream yields 0 bytes against a recorded 5, so
// get fails. A broken index page leaves resolve with no fallback, and an empty table answers
// nothing instead of failing.
TEST(Assets, UndecodableValueCountsAsNothing) {
  static constexpr unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
  static constexpr unsigned char empty_stream[] = {0x3b};  // valid Brotli of zero bytes
  const AssetEntry broken_page[] = {{"/index.html", garbage, 10}};
  const AssetEntry wrong_size[] = {{"/a.js", empty_stream, 5}, {"/index.html", garbage, 10}};
  EXPECT_FALSE(EmbeddedAssets(broken_page, {}).get("/index.html"));
  EXPECT_FALSE(EmbeddedAssets(broken_page, {}).resolve("/"));
  EXPECT_FALSE(EmbeddedAssets(wrong_size, {}).get("/a.js"));
  EXPECT_FALSE(EmbeddedAssets({}, {}).resolve("/"));
}

// The real table, checked against the build output it was generated from.
TEST(WebAssets, EveryEntryDecompressesToItsFile) {
  // QV_DIST_DIR is a build-time macro naming the folder of the built web UI.
  const std::filesystem::path dist = QV_DIST_DIR;
  auto table = qv::assets::web_assets();
  std::size_t files = 0;
  // Only regular files are counted, because folders have no entries; matching counts plus the
  // per-entry check below tie the table to the folder.
  for (const auto& f : std::filesystem::recursive_directory_iterator(dist)) files += f.is_regular_file();
  ASSERT_EQ(table.entries().size(), files);
  for (const AssetEntry& entry : table.entries()) {
    SCOPED_TRACE(std::string(entry.key));
    auto plain = table.get(entry.key);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->size(), entry.plain_size);
    // Keys start with "/", so the first character is dropped; joining an absolute path would
    // replace dist instead of extending it.
    std::ifstream in(dist / std::string(entry.key.substr(1)), std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(*plain, file);
  }
  // The fallback page that resolve relies on must be in the real table.
  EXPECT_TRUE(table.get("/index.html"));
}

// Each script's hash must appear in the form "'sha256-<base64 digest>'", computed over the
// decompressed bytes.
TEST(WebAssets, ScriptHashesAreThoseOfTheScripts) {
  auto table = qv::assets::web_assets();
  std::set<std::string> expected;
  for (const AssetEntry& entry : table.entries()) {
    if (!entry.key.ends_with(".js")) continue;
    auto plain = table.get(entry.key);
    ASSERT_TRUE(plain.has_value());
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(plain->data(), plain->size(), digest);
    // A 32-byte digest encodes to 44 base64 characters plus a NUL, so 64 bytes is enough; n is 44
    // and does not count the NUL.
    unsigned char b64[64];
    int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    expected.insert("'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'");
  }
  // Without at least one script the set comparison below would pass on two empty sets.
  ASSERT_FALSE(expected.empty());
  std::set<std::string> actual(table.script_hashes().begin(), table.script_hashes().end());
  EXPECT_EQ(actual, expected);
  // The set comparison hides repeats, so the counts are compared as well to catch a hash listed
  // twice.
  EXPECT_EQ(table.script_hashes().size(), expected.size());
}

TEST(WebAssets, MainScriptAnswersWithSlashAppended) {
  auto table = qv::assets::web_assets();
  auto page = table.resolve("/");
  ASSERT_TRUE(page.has_value());
  const std::string html = text(page->bytes);
  // The script key is read from the served page: it runs from "/assets/index-" to the next double
  // quote, so the page must name it inside a quoted attribute.
  std::size_t at = html.find("/assets/index-");
  ASSERT_NE(at, std::string::npos);
  std::string key = html.substr(at, html.find('"', at) - at);
  // With a slash appended the script must still resolve to itself, with the script content type,
  // not fall back to the page.
  auto script = table.resolve(key + "/");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->key, key);
  EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
}

}  // namespace
