// The image reader: the type by extension, standard Base64, and the read errors.
#include "app/image_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "base/posix.hpp"
#include "tests/support/proc.hpp"
#include "tests/support/sanitizer.hpp"
#include "tests/support/sparse_file.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qv;
using qv::test::make_sparse;
using qv::test::TempFolder;

struct ImageCase {
  std::string name;
  std::string file;   // relative to the temporary folder
  std::string bytes;
  std::string expected;  // the data URL
};

class ReadImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ReadImage, TypeFromTheNameAndBase64OfTheBytes) {
  const ImageCase& c = GetParam();
  TempFolder folder;
  fs::path file = folder.write(c.file, c.bytes);
  auto url = app::read_image_base64(file.string());
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(*url, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadImage,
    ::testing::Values(
        ImageCase{"upper_case_jpg", "Photo.JPG", "\xFF\xD8\xFF", "data:image/jpeg;base64,/9j/"},
        ImageCase{"jpeg", "a.jpeg", "abc", "data:image/jpeg;base64,YWJj"},
        ImageCase{"mixed_case_webp", "a.WebP", "abc", "data:image/webp;base64,YWJj"},
        ImageCase{"bmp", "a.bmp", "abc", "data:image/bmp;base64,YWJj"},
        ImageCase{"text_named_gif", "x.gif", "hello\n", "data:image/gif;base64,aGVsbG8K"},
        ImageCase{"no_dot", "photo", "abc", "data:image/png;base64,YWJj"},
        ImageCase{"dot_in_folder_name", "photos.old/photo", "abc", "data:image/png;base64,YWJj"},
        ImageCase{"last_extension_counts", "scan.jpeg.txt", "abc", "data:image/png;base64,YWJj"},
        ImageCase{"trailing_dot", "photo.", "abc", "data:image/png;base64,YWJj"},
        ImageCase{"empty_file", "a.png", "", "data:image/png;base64,"},
        ImageCase{"one_byte", "a.png", std::string(1, '\0'), "data:image/png;base64,AA=="},
        ImageCase{"two_bytes", "a.png", std::string("\0\1", 2), "data:image/png;base64,AAE="},
        ImageCase{"three_bytes", "a.png", std::string("\0\1\2", 3), "data:image/png;base64,AAEC"}),
    [](const auto& info) { return info.param.name; });

TEST(ReadImage, TypeComesFromTheWholePathNotTheFileName) {
  EXPECT_EQ(app::image_type_for("C:\\photos.old\\photo"), "image/png");
  EXPECT_EQ(app::image_type_for("/x.jpg/photo"), "image/png");
  EXPECT_EQ(app::image_type_for("/x/photo.JPEG"), "image/jpeg");
  EXPECT_EQ(app::image_type_for(""), "image/png");
}

TEST(ReadImage, ReadFailuresCarryTheSystemMessageAndNumber) {
  TempFolder folder;
  struct Row {
    fs::path path;
    std::string expected;
  };
  for (const Row& row : std::vector<Row>{
           {folder.path() / "missing.png", "Failed to read image: No such file or directory (os error 2)"},
           {folder.path(), "Failed to read image: Is a directory (os error 21)"},
           {folder.path() / "missing" / "a.png", "Failed to read image: No such file or directory (os error 2)"},
       }) {
    SCOPED_TRACE(row.path);
    auto url = app::read_image_base64(row.path.string());
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error(), row.expected);
  }
  auto with_nul = app::read_image_base64(std::string("a.png\0b", 7));
  ASSERT_FALSE(with_nul.ok());
  EXPECT_EQ(with_nul.error(), "Failed to read image: file name contained an unexpected NUL byte");
}

// Only a regular file is read: a FIFO would wait for a writer for ever, a device can be
// endless. Each is refused at once; a FIFO the reader still waits on is given a writer
// after a while, so that a wait fails the test instead of hanging it.
TEST(ReadImage, WhatIsNotARegularFileIsRefusedAtOnce) {
  TempFolder folder;
  const fs::path fifo = folder.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fifo, fs::path("/dev/zero"), fs::path("/dev/null")}) {
    SCOPED_TRACE(path);
    auto read = std::async(std::launch::async, [&] { return app::read_image_base64(path.string()); });
    if (read.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the read waited";
      posix::Descriptor writer(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    auto url = read.get();
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error(), "Failed to read image: not a regular file");
  }
}

// AddressSanitizer's allocator ends the process when memory runs out instead of throwing,
// so this runs in the plain build only.
#if !defined(QV_ADDRESS_SANITIZER)
// Reads `file` with the address space limited to 16 MiB more than is in use: 0 when the
// read fails with the system's text for memory running out.
int read_with_little_memory(const fs::path& file) {
  const rlim_t in_use = test::address_space(::getpid());
  const rlimit limit{in_use + (rlim_t(16) << 20), RLIM_INFINITY};
  if (in_use == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  auto url = app::read_image_base64(file.string());
  return !url.ok() && url.error() == "Failed to read image: Cannot allocate memory (os error 12)" ? 0 : 1;
}

// Memory running out while the answer is built fails the call, never the program: a
// sparse file as large as is read, with less memory left than its answer needs.
TEST(ReadImageDeathTest, MemoryRunningOutIsAnErrorOfTheCall) {
  TempFolder folder;
  const fs::path file = folder.path() / "huge.png";
  make_sparse(file, off_t(app::MAX_IMAGE_BYTES));
  EXPECT_EXIT(std::_Exit(read_with_little_memory(file)), ::testing::ExitedWithCode(0), "");
}
#endif

// No more than 64 MiB is read, whatever the file claims: a file as large is read whole;
// one byte more, a sparse 1 GiB, or a file of the system's that claims 0 bytes and reads
// on far beyond it (its own page map) is refused.
TEST(ReadImage, NoMoreThanTheCapIsRead) {
  TempFolder folder;
  const fs::path at_cap = folder.path() / "at-cap.png";
  make_sparse(at_cap, off_t(app::MAX_IMAGE_BYTES));
  {
    auto whole = app::read_image_base64(at_cap.string());
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->size(), std::string_view("data:image/png;base64,").size() + app::MAX_IMAGE_BYTES / 3 * 4 + 4);
  }

  const fs::path past = folder.path() / "past.png", huge = folder.path() / "huge.png";
  make_sparse(past, off_t(app::MAX_IMAGE_BYTES) + 1);
  make_sparse(huge, off_t(1) << 30);
  ASSERT_EQ(fs::file_size("/proc/self/pagemap"), 0u);
  for (const fs::path& path : {past, huge, fs::path("/proc/self/pagemap")}) {
    SCOPED_TRACE(path);
    auto url = app::read_image_base64(path.string());
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error(), "Failed to read image: larger than 64 MiB");
  }
}

TEST(ReadImage, RelativePathsStartAtTheWorkingFolder) {
  TempFolder folder;
  folder.write("rel.gif", "GIF");
  const fs::path before = fs::current_path();
  fs::current_path(folder.path());
  auto url = app::read_image_base64("rel.gif");
  fs::current_path(before);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(*url, "data:image/gif;base64,R0lG");
}

std::string reference_base64(const std::string& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char c : in) {
    bits = bits << 8 | c;
    count += 8;
    while (count >= 6) out.push_back(abc[(bits >> (count -= 6)) & 63]);
  }
  if (count > 0) out.push_back(abc[(bits << (6 - count)) & 63]);
  while (out.size() % 4) out.push_back('=');
  return out;
}

TEST(Base64, StandardAlphabetWithPadding) {
  struct Row {
    std::string in, out;
  };
  for (const Row& row : std::vector<Row>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                         {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
                                         {"\xFB\xFF\xBF", "+/+/"}}) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(app::base64_encode({reinterpret_cast<const unsigned char*>(row.in.data()), row.in.size()}), row.out);
  }
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b + round));
  for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
    std::string part = all.substr(0, n);
    EXPECT_EQ(app::base64_encode({reinterpret_cast<const unsigned char*>(part.data()), part.size()}),
              reference_base64(part));
  }
}

}  // namespace
