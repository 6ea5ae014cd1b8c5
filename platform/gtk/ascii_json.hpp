// Answers for the page written in ASCII alone. The engine keeps a script string of
// ASCII characters at one byte each, and one with any character beyond Latin-1 at two:
// an answer of notes in many scripts would otherwise be carried to the page, and parsed
// there, at twice its size.
#pragma once

#include <string>

namespace qv::gtk {

// A JSON text with every character beyond ASCII written as its \u escape (a surrogate
// pair above U+FFFF); ill-formed UTF-8 becomes \ufffd. The same value as before. A text
// of ASCII alone comes back as it is, without a copy.
std::string ascii_json(std::string text);

}  // namespace qv::gtk
