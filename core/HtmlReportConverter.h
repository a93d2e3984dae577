#pragma once
// Turns an HTML report into a text work file the page source can read: markup
// dropped, character references decoded, white space collapsed, lines broken at
// block tags, and before every text line a marker line telling where in the
// page's tables the line came from, so that templates can trap table cells.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class CHtmlReportConverter {
public:
    CHtmlReportConverter();
    // Converts the whole file; FALSE when a path is empty, the HTML file cannot be
    // opened or the text file cannot be created (it must not exist yet).
    bool Convert(const std::string& htmlPath, const std::string& textPath);

    // Deepest table or list nesting that has its own counters.
    static constexpr int kMaxNesting = 63;

private:
    class Input;
    class Output;
    enum State { Text, TagName, Attributes, DoubleQuote, SingleQuote, Entity, Comment, Escape };

    void Run(Input& in);
    void Enter(State s);
    void Leave();
    void EndTag();
    bool HandleTag(std::string_view name);
    void SetUpMarker();
    void Emit(unsigned char c);
    void EmitForcedBlank();
    void EmitText(std::string_view text);
    void WriteRaw(std::string_view text);
    void WriteByte(unsigned char c);
    void EmitEntity(bool& hadCode);
    void HandleFormTag(Input& in, bool isOption);
    int CurrentLevel() const;

    Output* m_out = nullptr;
    State m_state = Text;
    std::vector<State> m_stack;
    std::string m_tagName;
    std::string m_tagText;       // the tag from "<" to ">", for table keys
    std::string m_entity;
    int m_column = 0;
    int m_lineLength = 0;
    unsigned char m_lastChar = ' ';
    bool m_outputOn = true;
    bool m_inComment = false;
    bool m_inScript = false;
    bool m_inPre = false;
    int m_dashCount = 0;
    bool m_paragraphLikeBreak = true;
    int m_nesting = 0;
    std::array<std::int16_t, 64> m_rows{};
    std::array<std::int16_t, 64> m_columns{};
    std::array<std::int16_t, 64> m_tableIds{};
    std::unordered_map<std::string, int> m_tableKeys; // upper-cased tag text -> table id
    std::string m_marker;
    int m_lineId = 1;
};

// Converts with a fresh converter.
bool ConvertHtmlReport(const std::string& htmlPath, const std::string& textPath);

} // namespace tarnwick
