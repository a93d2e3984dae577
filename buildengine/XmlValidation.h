#pragma once
// Checks an exported XML file against what the file itself names: its
// DOCTYPE's DTD, the XML schema of its schema-location attributes, or the XDR
// schema of its root element's "x-schema:" namespace (libxml2 for all; an XDR
// schema through an XSD that stands in for it). Also the HTML page that shows
// a failed check.

#include "buildengine/IdValueSet.h"
#include "core/ResourceLoader.h"
#include "schema/XdrToXsd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace tarnwick {

struct SchemaCheckResult;
namespace xmlcheck {
struct Request;
struct Verdict;
} // namespace xmlcheck

// Processor time the compile of an XDR schema's closed content models may
// take; past it the check takes the models open.
inline constexpr std::uint64_t kXdrCompileSeconds = 2;

// The first error of a failed check, as the error page shows it.
struct XmlParseError {
    long line = 0;     // 1-based; 0 when the error belongs to no line
    long linePos = 0;  // 1-based column
    int errorCode = 0; // libxml2's code; 0 when the check passed
    std::string url;   // the checked file
    std::string reason;
    std::string srcText; // the line of the error, when there is one
};

// What the checks of one export learn of its schemas, shared among them:
// the XML schemas written for XDR schemas whose closed content models took
// more than their budget to compile, which later checks take open at once
// (the export's early load of its schema, then the check of each file).
class SchemaVerdicts {
public:
    bool OverBudget(const std::string& xsd) const;
    void SetOverBudget(const std::string& xsd);

private:
    mutable std::mutex m_mutex;
    std::set<std::pair<std::size_t, std::size_t>> m_overBudget; // size and hash of each schema's text
};

class CXmlValidator {
public:
    // What the last ValidateFile found. Cancelled: the cancel probe stopped
    // the check before it knew (the file is neither valid nor invalid).
    enum class Outcome { Valid, Invalid, Unavailable, Cancelled };

    // True when the file is well-formed and valid against the DTD or schema
    // it names (a file naming none only has to be well-formed). False when it
    // is not, and false with the outcome Unavailable when its XDR schema
    // cannot be put as an XML schema at all (the file counts as valid then).
    bool ValidateFile(const std::string& path) { return ValidateFile(path, path); }
    // The same for a file still written under another name (readFrom): it is
    // checked as the file at path, whose folder its relative names resolve
    // against and which the errors name.
    bool ValidateFile(const std::string& path, const std::string& readFrom);
    // Reads the DTD or schema that text, a file to be written at path, names,
    // with every part of it, as ValidateFile would, without checking the
    // text against it: false with the error when it cannot be used (true
    // with the outcome Unavailable for an XDR schema no XML schema can put).
    bool LoadSchemaOf(const std::string& path, const std::string& text);
    Outcome LastOutcome() const { return m_outcome; }
    // What one check may read of DTDs, schemas and their parts.
    void SetLoadBudget(const LoadBudget& budget) { m_budget = budget; }
    // How large the XML schema written for an XDR schema may grow.
    void SetXdrLimits(const XdrConversionLimits& limits) { m_xdrLimits = limits; }
    // Polled between the steps of a check and every few MB of the file read
    // (a build job's cancel flag).
    void SetCancelProbe(std::function<bool()> probe) { m_cancelProbe = std::move(probe); }
    // Verdicts on schemas this check shares with others of the same export.
    void ShareSchemaVerdicts(std::shared_ptr<SchemaVerdicts> verdicts) { m_verdicts = std::move(verdicts); }
    // The memory a check may give the IDs of the file (and the IDREF values
    // waiting for theirs); a file with more is told so as failing.
    void SetIdTableBytes(std::uint64_t bytes) { m_idTableBytes = bytes; }
    // The check helper program to run (by default the one beside the program).
    void SetCheckHelper(std::string path) { m_checkHelper = std::move(path); }
    const XmlParseError& GetParseError() const { return m_error; }

private:
    class Source;
    // The check of a file (read as a stream) or a text; with m_schemaOnly it
    // ends once the DTD or schema is read.
    bool Check(const std::string& path, const Source& source);
    bool Fail(const XmlParseError& error);
    bool HelperFailed(const std::string& path, const std::string& why);
    // The file read through once, in this process, checked as options say.
    xmlcheck::Verdict ReadThrough(const Source& source, const std::string& url, int options, const char* notMatched);
    // Compile and validation run where they can be stopped (see SchemaCheckProcess.h).
    SchemaCheckResult RunCheck(xmlcheck::Request request, const Source& source, const std::string& url);
    bool Verdict(const xmlcheck::Verdict& verdict, const std::string& path, const Source& source);
    bool CancelRequested() const { return m_cancelProbe && m_cancelProbe(); }
    bool Cancel(const std::string& path);

    Outcome m_outcome = Outcome::Invalid;
    bool m_schemaOnly = false;
    XmlParseError m_error;
    LoadBudget m_budget;
    XdrConversionLimits m_xdrLimits;
    std::function<bool()> m_cancelProbe;
    std::string m_checkHelper;
    std::shared_ptr<SchemaVerdicts> m_verdicts;
    std::uint64_t m_idTableBytes = kIdTableBytes;
};

// Checks a file as the preview shows it: its failed check, or nothing when it
// passes, no validator serves its schema kind or the probe cancelled it.
std::optional<XmlParseError> CheckXmlFile(const std::string& path, std::function<bool()> cancelProbe = {});

// Writes the error page of the validator's last failed check (or of the given
// error) as a new file at outputPath (CR LF lines): heading, reason, the
// error's place and the listing of the file with the failing line
// highlighted. False when the page cannot be written, and when outputPath is
// taken already, by a file or a link (errno EEXIST then).
bool WriteValidationErrorPage(const CXmlValidator& validator, const std::string& outputPath);
bool WriteValidationErrorPage(const XmlParseError& error, const std::string& outputPath);

} // namespace tarnwick
