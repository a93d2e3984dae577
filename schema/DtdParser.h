#pragma once
// Reads a DTD into the schema model: an external subset (a ".dtd" file or a
// name without extension) or the document type declaration of an XML
// document, with its internal and external subsets, parameter-entity
// expansion, INCLUDE/IGNORE sections and external entities. Stops at the
// first error, whose message (ids 4300-4324) and 40-character context the
// caller asks for. External parts are read only through the resource loader:
// local files relative to the document that names them, http and https within
// limits, and nothing local from a remote document; one parse reads each
// location once and stops at the load's budget. Entity expansion is bounded
// in depth and total size, and an entity that is already being expanded is
// refused.

#include "core/ResourceLoader.h"
#include "schema/MarkupToken.h"
#include "schema/DtdEncoding.h"
#include "schema/TextOutside1252.h"

#include <climits>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class CDTD;
class CAttList;
class CContentNode;
struct CEntity;

// Error ids beyond the bad-token ones.
inline constexpr int kDtdUnknownError = 4300;
inline constexpr int kDtdUnrecognizedToken = 4301;
inline constexpr int kDtdSyntaxError = 4302;
inline constexpr int kDtdExpecting = 4313;
inline constexpr int kDtdIncompleteNotation = 4314;
inline constexpr int kDtdBadCharRef = 4315;
inline constexpr int kDtdBadEntityLiteral = 4316;
inline constexpr int kDtdIncompleteEntity = 4317;
inline constexpr int kDtdIncompleteElement = 4318;
inline constexpr int kDtdIncompleteAttList = 4319;
inline constexpr int kDtdNoParameterEntity = 4320;
inline constexpr int kDtdCannotOpenEntity = 4321;
inline constexpr int kDtdBadSectionNesting = 4322;
inline constexpr int kDtdRecursiveEntity = 4323;
inline constexpr int kDtdLimitExceeded = 4324;
inline constexpr int kDtdUnreadableText = 4325;
inline constexpr int kDtdCannotOpenInput = 1202;

struct DtdLimits {
    // Entities open inside one another, and content-model groups inside one another.
    int maxEntityDepth = 32;
    int maxGroupDepth = 256;
    // Bytes of entity text formed and read during one parse, external entities included.
    std::size_t maxExpandedBytes = 16u * 1024 * 1024;
    // What the parse may read in all (each document once), unless the caller
    // gives a session of its own.
    LoadBudget budget;
    // Off: external subsets and entities are not read (error 4321).
    bool allowExternal = true;
};

// Where a DTD error lies, to follow its message: " (line 3)" in the file
// the message names, " (line 3 of "<file>")" in another; empty for no line.
std::string DtdErrorPlace(long line, std::string_view otherFile = {});

class CParser {
public:
    explicit CParser(CDTD* model = nullptr, std::ostream* log = nullptr);
    ~CParser();
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Reads the whole input; true when no error was recorded. One call per parser.
    bool Parse(std::string_view pathOrUrl);
    // Reads text held in memory: an external subset, or with asDocument an
    // XML document of which the document type declaration is taken. Relative
    // names resolve against the source path.
    bool ParseText(std::string_view text, bool asDocument);
    // The message of the first error (Windows-1252, or UTF-8 with KeepUtf8);
    // empty when none. With quoteName, a file the message names stands as
    // kQuoteMarker, for the caller to quote GetErrorName() there: a native
    // path may hold letters Windows-1252 lacks.
    std::string GetErrorMessage(bool quoteName = false) const;
    // The file the first error's message names (UTF-8); empty when none.
    const std::string& GetErrorName() const { return m_errorName; }
    // Up to 40 bytes of input from the start of the token at the error, as
    // the parser reads it (UTF-8; the excerpt may end inside a character).
    std::string GetErrorContext() const;
    int GetErrorCode() const { return m_errorCode; }
    // The line of the error in the file that holds it (in the file that
    // refers to an entity, when the error lies in the entity's text); 0 when
    // none is known. The file is the input's location.
    int GetErrorLine() const { return m_errorLine; }
    const std::string& GetErrorLocation() const { return m_errorLocation; }
    // True when the error lies in a file the input includes, not in the input.
    bool IsErrorInIncludedFile() const { return !m_errorLocation.empty() && m_errorLocation != m_document; }
    // Where the error is, to follow its message (see DtdErrorPlace): in the
    // input parsed, or in a file it includes, named by its location, a
    // native path (UTF-8) whatever the message's encoding. With quoteName
    // the location stands as kQuoteMarker, for the caller to quote
    // GetErrorLocation() there, as a Windows-1252 message must.
    std::string GetErrorWhere(bool quoteName = false) const;

    // After a parse without KeepUtf8: the first name or value the model
    // keeps (element and attribute names, enumeration and notation values,
    // default and fixed values, the document element) that holds a character
    // Windows-1252 lacks, with the line of its first use; nothing when none.
    const std::optional<TextOutside1252>& GetTextOutside1252() const { return m_textOutside1252; }

    // True when the text holds only processing instructions (not "xml"),
    // comments and white space.
    static bool CheckProcessingInstructions(std::string_view text);

    // The location relative names resolve against.
    void SetSourcePath(std::string_view pathOrUrl) { m_base = std::string(pathOrUrl); }
    const std::string& GetSourcePath() const { return m_base; }

    void SetTokenLog(bool on) { m_tokenLog = on; }
    void SetModelDump(bool on) { m_modelDump = on; }
    bool ElementsFound() const { return m_elementsFound; }
    void SetLimits(const DtdLimits& limits) { m_limits = limits; }
    // Reads every external part through the caller's session, which then holds
    // them (and its budget applies); the session must outlive the parse.
    void SetLoadSession(ResourceLoadSession* session) { m_session = session; }
    // With a document, stop at its root element's start tag: what follows the
    // prolog declares nothing.
    void SetStopAtRootElement(bool on) { m_stopAtRoot = on; }
    // The parser reads UTF-8 (each input in the encoding it declares) and
    // leaves the model and its messages in the program's Windows-1252; on,
    // they stay in UTF-8 (for a check that hands the DTD on to libxml2).
    void SetKeepUtf8(bool on) { m_keepUtf8 = on; }

private:
    struct Context {
        std::unique_ptr<CMarkupStream> input;
        int state = 0;
        std::string base;
        std::string entity; // the entity whose text the input is; empty for the document
        bool fromFile = true; // the document or an external entity, not an entity's literal text
        StreamPos reference = kInvalidPos; // where the input refers to the entity opened after it
    };
    // Notes the line and the file of the error being recorded.
    void NoteErrorLine();
    // The line and the file of the current token (of the reference, in an
    // entity's text).
    void LineOfToken(int& line, std::string& location) const;
    // Notes where a name or value the model may keep was read, when it holds
    // a character Windows-1252 lacks (the first place of each such text).
    void NotePlace(const std::string& text);
    // Finds the text of the model that Windows-1252 cannot hold, first read first.
    void FindTextOutside1252();

    // Driver.
    bool NextToken();
    bool NextNonBlankToken(bool whitespaceRequired);
    bool Expecting(std::initializer_list<int> phrases);
    void RecordError(int id, std::string_view text = {});
    bool HasError() const { return m_errorCode != 0; }
    void Dispatch();
    bool IsSkipping() const { return m_sectionDepth >= m_ignoreDepth; }
    void BeginSection();
    void EndSection();
    bool OpenEntity(const CEntity& entity);
    std::unique_ptr<CMarkupStream> OpenInput(std::string_view name, std::string& resolved, std::string& reason);
    // The bytes of name resolved against base, read once per load; null with a reason.
    const std::string* Load(std::string_view base, std::string_view name, std::string& resolved,
                            std::string& reason);
    // After a failed read: a local file over the size one file may have is
    // recorded as a limit exceeded, naming the file as it was named.
    void RecordIfTooLarge(const ResolvedResource& resource, std::string_view name);
    ResourceLoadSession& Session();
    // Records id, or the load's own limit when its budget stopped the read.
    void RecordLoadFailure(int id, std::string_view text);
    // A text that cannot be read in its encoding: its own file and line.
    void RecordEncodingFault(const DtdEncodingFault& fault, const std::string& location);
    std::string SpentDetail();
    bool Run(std::unique_ptr<CMarkupStream> input, int state);
    bool CountBytes(std::size_t bytes, std::string_view what);
    bool IsSyntax(TokenSubtype subtype) const { return m_token.type == tt_SYNTAX_CHAR && m_token.subtype == subtype; }
    // The byte right after the last token in the current input.
    int PeekByte() const;
    void WriteErrorToLog();

    // Declarations.
    void ParseDocType();
    void EndInternalSubset();
    void ParseDeclaration();
    bool ParseElement();
    bool ParseContentGroup(CContentNode& group, int depth);
    bool ParseParticle(CContentNode& group, int depth);
    bool ParseAttList();
    bool ParseAttributeDefinition(CAttList& list);
    bool ParseNameList(std::vector<std::string>& names, bool nameTokens, int phrase);
    bool ParseEntity();
    bool ParseNotation();
    bool ParseExternalId(CEntity& entity, bool& isExternal);
    // Forms an entity's replacement text from its literal; 0 or an error id.
    int BuildReplacementText(CEntity& entity, std::string& detail);
    // Appends the text a literal forms (owner: the entity being declared);
    // open: the external entities being included, innermost last.
    int AppendLiteral(std::string_view literal, const std::string& owner, std::string& out, std::string& detail,
                      std::vector<std::string>& open);
    int AppendExternalText(const CEntity& referenced, const std::string& owner, std::string& out,
                           std::string& detail, std::vector<std::string>& open);

    CDTD* m_model = nullptr;
    std::ostream* m_log = nullptr;
    std::unique_ptr<CMarkupStream> m_input;
    CToken m_token;
    StreamPos m_tokenPos = kInvalidPos;
    int m_errorCode = 0;
    std::string m_errorText;
    std::string m_errorName; // stands as kQuoteMarker in m_errorText
    StreamPos m_errorStart = kInvalidPos;
    StreamPos m_errorEnd = kInvalidPos;
    int m_state = 0;
    std::string m_base;
    std::string m_document; // the location of the input parsed
    std::string m_currentEntity;
    bool m_inputIsFile = true;
    int m_errorLine = 0;
    std::string m_errorLocation;
    std::vector<Context> m_contexts;
    std::unique_ptr<CEntity> m_pendingSubset;
    bool m_tokenLog = false;
    bool m_modelDump = true;
    int m_sectionDepth = 0;
    int m_ignoreDepth = INT_MAX;
    bool m_elementsFound = false;
    DtdLimits m_limits;
    std::size_t m_expandedBytes = 0;
    bool m_stopAtRoot = false;
    bool m_finished = false;
    bool m_keepUtf8 = false;
    // The texts of inputs that were not UTF-8 as they stand, by location.
    std::unordered_map<std::string, std::string> m_decodedTexts;
    // Texts holding characters Windows-1252 lacks, with their order and place.
    std::unordered_map<std::string, std::pair<std::size_t, TextOutside1252>> m_placesOutside1252;
    std::optional<TextOutside1252> m_textOutside1252;
    std::unique_ptr<ResourceLoadSession> m_ownSession;
    ResourceLoadSession* m_session = nullptr;
};

} // namespace tarnwick
