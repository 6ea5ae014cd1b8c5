// The two gates on what the page may name: plain file names for databases and stores,
// and the addresses the shell service opens.
#include <gtest/gtest.h>

#include "platform/services/common/file_names.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/sql/sql_service.hpp"

namespace qv::services {
namespace {

struct NameCase {
  std::string name;
  bool plain;
};

class PlainFileName : public ::testing::TestWithParam<NameCase> {};

// The cases admit a name only when it is non-empty, is not "." or "..", and holds no '/', '\\',
// NUL or newline. A leading dot, spaces and non-ASCII UTF-8 are allowed.
TEST_P(PlainFileName, AcceptsOnlyANameInsideTheFolder) {
  EXPECT_EQ(is_plain_file_name(GetParam().name), GetParam().plain) << GetParam().name;
}

// std::string("a\0b", 3) is given its length so that the NUL and the 'b' after it are kept; a
// plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, PlainFileName,
                         ::testing::Values(NameCase{"settings.json", true}, NameCase{"quorvanel.db", true},
                                           NameCase{".hidden", true}, NameCase{"name with spaces.json", true},
                                           NameCase{"caf\xC3\xA9.json", true}, NameCase{"", false},
                                           NameCase{".", false}, NameCase{"..", false},
                                           NameCase{"../settings.json", false}, NameCase{"/etc/passwd", false},
                                           NameCase{"sub/settings.json", false}, NameCase{"..\\settings.json", false},
                                           NameCase{std::string("a\0b", 3), false}, NameCase{"line\nbreak", false}));

struct UrlCase {
  std::string url;
  bool database;  // whether the URL names a database file
};

class DatabaseUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DatabaseUrl, NamesAPlainFileOrIsRefusedClearly) {
  // database_file_name takes the text after the prefix "sqlite:" and requires it to be a plain
  // file name. Every refusal must carry both phrases checked below, so the page learns what was
  // wrong.
  auto name = sql::database_file_name(GetParam().url);
  EXPECT_EQ(name.ok(), GetParam().database) << GetParam().url;
  if (!name) {
    EXPECT_NE(name.error().find("Invalid database URL"), std::string::npos);
    EXPECT_NE(name.error().find("plain file name"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseUrl,
                         ::testing::Values(UrlCase{"sqlite:quorvanel.db", true}, UrlCase{"sqlite:other.db", true},
                                           UrlCase{"sqlite:", false}, UrlCase{"sqlite:../quorvanel.db", false},
                                           UrlCase{"sqlite:/tmp/x.db", false}, UrlCase{"sqlite://x.db", false},
                                           UrlCase{"quorvanel.db", false}, UrlCase{"postgres:x", false},
                                           UrlCase{"SQLITE:quorvanel.db", false}));

TEST(DatabaseUrl, FileNameIsTheTextAfterThePrefix) {
  // Worked example: "sqlite:quorvanel.db" yields "quorvanel.db".
  EXPECT_EQ(sql::database_file_name("sqlite:quorvanel.db").value(), "quorvanel.db");
}

struct OpenCase {
  std::string url;
  bool opens;
};

class Openable : public ::testing::TestWithParam<OpenCase> {};

TEST_P(Openable, AdmitsWebMailAndTelephoneAddressesOnly) {
  // A refused address's error always lists the four admitted schemes.
  auto checked = check_openable(GetParam().url);
  EXPECT_EQ(checked.ok(), GetParam().opens) << GetParam().url;
  if (!checked) {
    EXPECT_NE(checked.error().find("only http, https, mailto and tel"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Openable,
    ::testing::Values(OpenCase{"https://example.com", true}, OpenCase{"http://localhost:11434/api", true},
                      OpenCase{"HTTPS://Example.com/a?b#c", true}, OpenCase{"mailto:someone@example.com", true},
                      OpenCase{"tel:+441234567", true}, OpenCase{"file:///etc/passwd", false},
                      OpenCase{"/usr/bin/xterm", false}, OpenCase{"xterm", false}, OpenCase{"", false},
                      OpenCase{"javascript:alert(1)", false}, OpenCase{"ftp://example.com", false},
                      OpenCase{"https:", false}, OpenCase{"https:///path", false}, OpenCase{"https:example.com", false},
                      OpenCase{"mailto:", false}, OpenCase{"https://example.com/a b", false},
                      OpenCase{"https://example.com/\n--help", false}, OpenCase{"smb://host/share", false},
                      OpenCase{"C:\\Windows\\notepad.exe", false}));

}  // namespace
}  // namespace qv::services
