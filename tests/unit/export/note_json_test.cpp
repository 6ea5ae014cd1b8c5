// The note record as JSON: the reading rules and their error texts and positions, and
// the written form with its escaping.
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.hpp"
#include "export/note.hpp"

namespace {

using qv::exporter::Note;
using qv::exporter::note_to_json;
using qv::exporter::notes_from_json;

// One complete note in the object form; `image` left out unless given.
std::string note_object(const std::string& extra_front = "", const std::string& image = "") {
  // extra_front goes right after '{', so a member can come before the standard ones, such as an
  // earlier "title". image goes after "source", and the caller supplies its trailing comma.
  return "{" + extra_front +
         R"("id":"n1","title":"T","content":"C","tags":["a","b"],"entities":[],"connections":["x"],)"
         R"("summary":"S","source":"text",)" +
         image + R"("created_at":"2024-01-01T10:00:00.000Z","updated_at":"2024-01-02T10:00:00.000Z"})";
}

// Matches note_object() field for field. entities and image keep their defaults.
Note expected_note() {
  Note n;
  n.id = "n1";
  n.title = "T";
  n.content = "C";
  n.tags = {"a", "b"};
  n.connections = {"x"};
  n.summary = "S";
  n.source = "text";
  n.created_at = "2024-01-01T10:00:00.000Z";
  n.updated_at = "2024-01-02T10:00:00.000Z";
  return n;
}

// Gives "ok" on success, so a note that parses shows up as a mismatch with the expected error
// text.
std::string error_of(const std::string& text) {
  auto notes = notes_from_json(text);
  return notes ? "ok" : notes.error();
}

// " at line 1 column {}" right after the n-th occurrence of `what` (1-based).
std::string after(const std::string& text, const std::string& what, int occurrence = 1) {
  std::size_t at = std::string::npos;
  // Searches from one past the previous match, so overlapping occurrences are still counted.
  for (int i = 0; i < occurrence; ++i) at = text.find(what, at == std::string::npos ? 0 : at + 1);
  return " at line 1 column " + std::to_string(at + what.size());
}

struct Bad {
  const char* name;
  std::string text;
  std::string want;
};

class ReadError : public testing::TestWithParam<Bad> {};

TEST_P(ReadError, TextAndPosition) { EXPECT_EQ(error_of(GetParam().text), GetParam().want); }

// image may be left out but not given as null.
const std::string image_null = "[" + note_object("", R"("image":null,)") + "]";
const std::string title_twice = "[" + note_object(R"("title":"first",)") + "]";
const std::string image_twice = "[" + note_object(R"("image":"a",)", R"("image":"b",)") + "]";
// An escaped key still names "title". The first literal "\"title\"" in the text is therefore the
// second real one, which is where the duplicate is reported.
const std::string escaped_title_twice = "[" + note_object(R"("\u0074itle":"first",)") + "]";
// Both id and summary are missing, but only id is reported, at the closing brace.
const std::string no_id_no_summary = R"([{"title":"T","content":"C","tags":[],"entities":[],"connections":[],)"
                                     R"("source":"text","created_at":"c","updated_at":"u"}])";
// Keys are case-sensitive, so "Tags" is an unknown member and "tags" counts as missing.
const std::string capital_tags = R"([{"id":"i","title":"T","content":"C","Tags":[],"entities":[],"connections":[],)"
                                 R"("summary":"","source":"text","created_at":"c","updated_at":"u"}])";
const std::string tags_string = R"([{"id":"i","tags":"a"}])";
const std::string tags_number = R"([{"id":"i","tags":["a",7]}])";
const std::string id_number = R"([{"id":12}])";
const std::string id_bool = R"([{"id":false}])";
const std::string content_object = R"([{"content":{"a":1}}])";
const std::string array8 = R"([["i","t","c",[],[],[],"s","src"]])";
const std::string array9 = R"([["i","t","c",[],[],[],"s","src","img"]])";
const std::string array10 = R"([["i","t","c",[],[],[],"s","src","img","c"]])";
// The second 't' in the text starts `true`, the twelfth element, so the error points at its first
// character.
const std::string array12 = R"([["i","t","c",[],[],[],"s","src","img","c","u",true]])";
const std::string array11_comma = R"([["i","t","c",[],[],[],"s","src","img","c","u",]])";
const std::string array_null_image = R"([["i","t","c",[],[],[],"s","src",null,"c","u"]])";
const std::string pretty_missing = "[\n  {\n    \"id\": \"i\"\n  }\n]";

// When after() looks for "]" as the 4th match, it passes the three inner list brackets and lands
// on the bracket closing the note or the outer array.
INSTANTIATE_TEST_SUITE_P(
    Notes, ReadError,
    testing::Values(
        Bad{"empty", "", "EOF while parsing a value at line 1 column 0"},
        Bad{"only_spaces", "  ", "EOF while parsing a value at line 1 column 2"},
        Bad{"image_null", image_null, "invalid type: null, expected a string" + after(image_null, "null")},
        Bad{"title_twice", title_twice, "duplicate field `title`" + after(title_twice, "\"title\"", 2)},
        Bad{"image_twice", image_twice, "duplicate field `image`" + after(image_twice, "\"image\"", 2)},
        Bad{"escaped_key_is_the_field", escaped_title_twice,
            "duplicate field `title`" + after(escaped_title_twice, "\"title\"")},
        Bad{"missing_id_and_summary", no_id_no_summary, "missing field `id`" + after(no_id_no_summary, "}")},
        Bad{"capital_tags", capital_tags, "missing field `tags`" + after(capital_tags, "}")},
        Bad{"missing_on_a_later_line", pretty_missing, "missing field `title` at line 4 column 3"},
        Bad{"tags_as_string", tags_string,
            "invalid type: string \"a\", expected a sequence" + after(tags_string, "\"a\"")},
        Bad{"tags_with_number", tags_number, "invalid type: integer `7`, expected a string" + after(tags_number, "7")},
        Bad{"id_number", id_number, "invalid type: integer `12`, expected a string" + after(id_number, "12")},
        Bad{"id_boolean", id_bool, "invalid type: boolean `false`, expected a string" + after(id_bool, "false")},
        Bad{"content_object", content_object, "invalid type: map, expected a string" + after(content_object, ":{")},
        Bad{"element_string", R"(["x"])", "invalid type: string \"x\", expected struct Note at line 1 column 4"},
        Bad{"element_number", "[5]", "invalid type: integer `5`, expected struct Note at line 1 column 2"},
        Bad{"element_empty_object", "[{}, null]", "missing field `id` at line 1 column 3"},
        Bad{"not_an_array", "{}", "invalid type: map, expected a sequence at line 1 column 1"},
        Bad{"not_an_array_string", "\"[]\"", "invalid type: string \"[]\", expected a sequence at line 1 column 4"},
        Bad{"second_array", "[] []", "trailing characters at line 1 column 4"},
        Bad{"comma_after_last_note", "[" + note_object() + ",]",
            "trailing comma" + after("[" + note_object() + ",]", "]", 4)},
        Bad{"array_of_eight", array8,
            "invalid length 9, expected struct Note with 11 elements" + after(array8, "]", 4)},
        Bad{"array_of_nine", array9,
            "invalid length 9, expected struct Note with 11 elements" + after(array9, "]", 4)},
        Bad{"array_of_ten", array10,
            "invalid length 10, expected struct Note with 11 elements" + after(array10, "]", 4)},
        Bad{"array_empty", "[[]]", "invalid length 0, expected struct Note with 11 elements at line 1 column 3"},
        Bad{"array_of_twelve", array12, "trailing characters" + after(array12, "t", 2)},
        Bad{"array_trailing_comma", array11_comma, "trailing comma" + after(array11_comma, "]", 4)},
        Bad{"array_null_image", array_null_image,
            "invalid type: null, expected a string" + after(array_null_image, "null")},
        Bad{"unknown_member_malformed", R"([{"flag":tru}])", "expected ident at line 1 column 13"},
        Bad{"unknown_member_cut", R"([{"x":[1,{"y":)", "EOF while parsing a value at line 1 column 14"},
        Bad{"syntax_inside_note", R"([{"id" "i"}])", "expected `:` at line 1 column 8"}),
    [](const testing::TestParamInfo<Bad>& info) { return std::string(info.param.name); });

// All four JSON white-space characters are accepted around and inside an empty array.
TEST(Notes, EmptyArrayWithWhiteSpace) {
  for (const char* text : {"[]", " \t\r\n[ \n ]\r\n\t "}) {
    SCOPED_TRACE(text);
    auto notes = notes_from_json(text);
    ASSERT_TRUE(notes) << notes.error();
    EXPECT_TRUE(notes->empty());
  }
}

TEST(Notes, ObjectFormWithoutImage) {
  auto notes = notes_from_json("[" + note_object() + "]");
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ((*notes)[0], expected_note());
}

// Unknown members are skipped with all their nesting. A "title" inside them is not a duplicate,
// keys differing in case or spelling are unknown, and a repeated unknown key is not an error.
TEST(Notes, UnknownMembersAreSkippedWhole) {
  const std::string extra =
      R"("flag":true,"nested":{"a":[1,2.5e3,{"b":null}],"title":"not a field here"},"Title":"x","createdAt":"y",)"
      R"("flag":false,)";
  auto notes = notes_from_json("[" + note_object(extra) + "]");
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ((*notes)[0], expected_note());
}

// Members may come in any order. Nothing is trimmed, deduplicated or checked as a date.
TEST(Notes, ValuesStayExactlyAsRead) {
  auto notes = notes_from_json(
      R"([{"updated_at":"","created_at":"not a date","source":"anything","summary":"","image":"/x.png",)"
      R"("connections":["", ""],"entities":["e","e"],"tags":[],"content":"  padded \n","title":" ","id":""}])");
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 1u);
  const Note& n = (*notes)[0];
  EXPECT_EQ(n.id, "");
  EXPECT_EQ(n.title, " ");
  EXPECT_EQ(n.content, "  padded \n");
  EXPECT_EQ(n.connections, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(n.entities, (std::vector<std::string>{"e", "e"}));
  EXPECT_EQ(n.image, "/x.png");
  EXPECT_EQ(n.created_at, "not a date");
  EXPECT_EQ(n.source, "anything");
}

// The array form has 11 positional elements in the written order, with image ninth, which is empty
// here. Both forms may be mixed in one list.
TEST(Notes, ArrayFormReadsLikeTheObjectForm) {
  auto notes = notes_from_json(
      R"([["n1","T","C",["a","b"],[],["x"],"S","text","","2024-01-01T10:00:00.000Z","2024-01-02T10:00:00.000Z"],)" +
      note_object() + "]");
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 2u);
  EXPECT_EQ((*notes)[0], expected_note());
  EXPECT_EQ((*notes)[1], expected_note());
}

TEST(Notes, KeepArrayOrder) {
  std::string text = "[";
  for (int i = 0; i < 5; ++i) {
    if (i) text += ",";
    text += R"({"id":")" + std::to_string(i) +
            R"(","title":"","content":"","tags":[],"entities":[],"connections":[],"summary":"","source":"",)"
            R"("created_at":"","updated_at":""})";
  }
  text += "]";
  auto notes = notes_from_json(text);
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*notes)[static_cast<std::size_t>(i)].id, std::to_string(i));
}

// A lone escaped surrogate and a raw invalid byte each come out as the same three-byte replacement
// sequence. Valid escapes are resolved and "\/" becomes "/".
TEST(Notes, EscapesResolvedAndBrokenTextReplaced) {
  auto notes = notes_from_json("[" +
                               note_object(R"("image":"caf\u00e9 \ud83d\ude00 \ud800 \/",)") + "]");
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ((*notes)[0].image, "caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD /");
  // Raw ill-formed UTF-8, as a text cut by other means would carry it.
  auto raw = notes_from_json("[" + note_object("\"image\":\"a\xFF\",") + "]");
  ASSERT_TRUE(raw) << raw.error();
  EXPECT_EQ((*raw)[0].image, "a\xEF\xBF\xBD");
}

// Ten million levels inside an unknown member must be skipped without exhausting the stack, and
// the note must still read as expected.
TEST(Notes, SkipsAMemberNestedTenMillionDeep) {
  constexpr std::size_t levels = 10'000'000;
  std::string deep;
  deep.reserve(2 * levels + 16);
  deep.append(levels, '[');
  deep.append(levels, ']');
  auto notes = notes_from_json("[" + note_object("\"deep\":" + deep + ",") + "]");
  ASSERT_TRUE(notes) << notes.error();
  EXPECT_EQ((*notes)[0], expected_note());
}

// Writes one note with the compact layout and returns the text.
std::string compact(const Note& note) {
  qv::json::Writer writer(qv::json::Layout::compact);
  note_to_json(note, writer);
  return writer.take();
}

// image is written as "" even when empty, so all eleven members always appear, in the same order
// as the array form.
TEST(Notes, WritesAllElevenMembersInOrder) {
  EXPECT_EQ(compact(expected_note()),
            R"({"id":"n1","title":"T","content":"C","tags":["a","b"],"entities":[],"connections":["x"],)"
            R"("summary":"S","source":"text","image":"","created_at":"2024-01-01T10:00:00.000Z",)"
            R"("updated_at":"2024-01-02T10:00:00.000Z"})");
}

TEST(Notes, WritingEscapesOnlyWhatJsonRequires) {
  Note note;
  note.content = "line\nbreak\ttab\"quote\\back\x01/slash \xF0\x9F\x98\x80";
  const std::string text = compact(note);
  EXPECT_NE(text.find(R"("content":"line\nbreak\ttab\"quote\\back\u0001/slash )"
                      "\xF0\x9F\x98\x80\""),
            std::string::npos)
      << text;
}

TEST(Notes, WrittenNotesReadBackEqual) {
  Note odd = expected_note();
  odd.title = "Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80";
  // The NUL is appended as a char, because a string literal would end at it.
  odd.content = std::string("ctl \x1b\x7f nul ") + '\0' + " \"q\" \\ /";
  odd.tags = {"", "t"};
  odd.image = "C:\\img.png";
  qv::json::Writer writer(qv::json::Layout::pretty);
  writer.begin_array();
  note_to_json(odd, writer);
  note_to_json(expected_note(), writer);
  writer.end_array();
  auto notes = notes_from_json(writer.text());
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), 2u);
  EXPECT_EQ((*notes)[0], odd);
  EXPECT_EQ((*notes)[1], expected_note());
}

}  // namespace
