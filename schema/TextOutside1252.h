#pragma once
// A name or text of a schema that Windows-1252 has no byte for, and where the
// reader met it. The readers read such a schema whole (the model holds '?'
// for the character, which a check of an exported file never reads); the
// program's own load refuses it, naming the letters and the place.

#include <string>

namespace tarnwick {

struct TextOutside1252 {
    std::string text;     // UTF-8, as read
    int line = 0;         // 0 when not known
    std::string location; // the file that holds it: a native path or a URL
};

} // namespace tarnwick
