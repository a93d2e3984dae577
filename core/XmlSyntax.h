#pragma once
// The colours of XML text as written: a small lexer that sorts each byte into
// text, markup, names, values, comments, processing instructions, CDATA and
// declarations. It keeps what it has to know across line ends in a state of
// two bytes, so that it can start at any line whose state is known (the line
// index keeps one at each of its checkpoints) and never needs the text
// before it. It recognises; it does not check: text that is not well-formed
// is coloured as far as it goes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick::xmlsyntax {

enum class Kind : std::uint8_t {
    Text,
    Markup,         // < > / = and the like
    Declaration,    // <?xml ...?>, <!DOCTYPE ...>
    ElementName,
    AttributeName,
    AttributeValue, // with its quotes
    Comment,
    Instruction,    // <?target ...?>
    Cdata,
};

// Where the lexer stands between two bytes.
struct State {
    std::uint8_t mode = 0;
    std::uint8_t step = 0; // progress within the mode (a partly seen "-->" and the like)
    bool operator==(const State&) const = default;
};

// Runs the lexer over bytes from state and gives the state after them; with
// kinds, one Kind per byte is written there (kinds[i] for bytes[i]). A
// construct recognised late ("<!--") gets its kind from its first byte in
// these bytes on.
State Scan(std::string_view bytes, State state, Kind* kinds = nullptr);

struct Span {
    std::size_t start = 0;
    std::size_t length = 0;
    Kind kind = Kind::Text;
};
// The spans of one line's bytes (no line end) lexed from state.
std::vector<Span> Spans(std::string_view line, State state);

} // namespace tarnwick::xmlsyntax
