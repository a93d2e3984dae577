#pragma once
// CXMLContext: the options of one XML build (folder and file names, DTD or
// schema, stylesheet, processing instructions), filled by the shell and
// copied into the build job; on the worker it runs the XML step: names the
// files, asks before replacing one, checks each finished file and hands the
// writer the DOCTYPE, root attributes and stylesheet instruction.

#include "buildengine/XmlValidation.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;
class CVirtualTree;
class CXmlFileSeries;
class IBuildStepHost;

// Schema kinds.
inline constexpr int kSchemaNone = 0;
inline constexpr int kSchemaDtd = 1;
inline constexpr int kSchemaXdr = 2;
inline constexpr int kSchemaXsd = 3;

// Stylesheet types.
inline constexpr int kStylesheetNone = 0;
inline constexpr int kStylesheetXsl = 1;
inline constexpr int kStylesheetCss = 2;

// The mapping problems an XML build reports after its preparation.
struct CXmlProblemLists {
    std::vector<std::string> moreRepetitions;     // 1432
    std::vector<std::string> zeroRecordTemplates; // 1436
    std::vector<std::string> sharedOccurrences;   // 1441
    std::vector<std::string> sharedKeyFields;     // 1450
    std::vector<std::string> templatesNotMapped;  // 1443
    std::vector<std::string> fieldsNotMapped;     // 1442
    bool noRepetition = false;                    // 1444
    std::vector<std::string> manyToOne;           // 1446 (left empty by the writer)
};

class CXMLContext {
public:
    CXMLContext() = default;
    // Copies share the tree and the series; neither is owned by a context.
    CXMLContext(const CXMLContext&) = default;
    CXMLContext& operator=(const CXMLContext&) = default;

    // ---- Filled by the shell (user-interface thread) ----
    void SetFolder(std::string folder) { m_folder = std::move(folder); }
    const std::string& GetFolder() const { return m_folder; }
    void SetPreview(bool preview) { m_preview = preview; }
    bool IsPreview() const { return m_preview; }
    void SetBaseName(std::string name) { m_baseName = std::move(name); }
    const std::string& GetBaseName() const { return m_baseName; }
    // Location, kind by extension and, for XDR and XSD, the root attributes.
    // addRootAttributes is the document's Validate switch; files are
    // validated only when it is on.
    void SetSchema(std::string_view location, bool addRootAttributes);
    void SetStylesheet(std::string_view location, std::string_view typeText);
    // The user's processing instructions, lines separated by CR LF.
    void SetProcessingInstructions(std::string text) { m_processingInstructions = std::move(text); }
    const std::string& GetProcessingInstructions() const { return m_processingInstructions; }

    // ---- Set when the job is prepared ----
    void SetTree(std::shared_ptr<CVirtualTree> tree) { m_tree = std::move(tree); }
    CVirtualTree* GetTree() const { return m_tree.get(); }
    void SetFileSeries(CXmlFileSeries* series) { m_series = series; }
    CXmlFileSeries* GetFileSeries() const { return m_series; }
    void SetDoctypeRoot(std::string name) { m_doctypeRoot = std::move(name); }
    const std::string& GetDoctypeRoot() const { return m_doctypeRoot; }

    int GetSchemaKind() const { return m_schemaKind; }
    const std::string& GetSchemaLocation() const { return m_schemaLocation; }
    const std::string& GetRootAttributes() const { return m_rootAttributes; }
    bool IsValidating() const { return m_validate; }
    int GetStylesheetType() const { return m_stylesheetType; }
    const std::string& GetStylesheetLocation() const { return m_stylesheetLocation; }
    int GetCounterWidth() const { return m_counterWidth; }
    void SetCounterWidth(int width) { m_counterWidth = width; }
    int GetFileCount() const { return m_fileCount; }
    int GetErrorId() const { return m_errorId; }
    bool IsOverwriteAll() const { return m_overwriteAll; }

    // ---- The XML step (worker) ----
    // The next output file's path; empty when none can be made.
    std::string MakeFileName() const;
    // True when the file may be written (preview, Yes To All given, no such
    // file, or the user says Yes or Yes To All).
    bool ConfirmOverwrite(const std::string& path);
    // Before an export file takes its name, with validation on: checks what
    // was written (readable at `written`, still beside path under another
    // name); one that fails is refused with 1440 naming path, so that it never
    // takes the place of the earlier file of that name. A check the job's
    // cancel stopped refuses the file too, without a message.
    bool CheckFile(const std::string& path, const std::string& written);
    // After each file has taken its name: lists a preview file; counts the file.
    bool FileDone(const std::string& path);
    // With validation on, the DTD or schema the export's files are checked
    // against, when it is a local file: false after 1202 naming it when it
    // cannot be read (missing, a folder, a pipe, no permission), and false
    // after 1400 naming it with the reason when it or a part of it cannot be
    // used (CheckValidationSchema).
    bool CheckValidationFile() const;
    // The schema and its parts loaded as the check of every file loads them.
    bool CheckValidationSchema() const;
    // "<!DOCTYPE root SYSTEM "location">", the location as a URI (a path as
    // its file: URL, see LocationAsUri); in apostrophes when it holds a
    // double quote.
    std::string GetDoctype() const;
    std::string GetStylesheetInstruction() const;
    // True when the names and locations written into every file are sound
    // XML; otherwise the message has been shown.
    bool CheckOutputNames() const;
    // Runs the whole XML step; on false GetErrorId tells why (0 when shown or
    // logged already).
    bool WriteXml(IBuildStepHost& host, CReportDB* fields);
    // The problem messages of a preparation, in their order.
    static void ShowProblems(const CXmlProblemLists& problems);

private:
    std::string m_folder;
    bool m_preview = false;
    std::string m_baseName;
    int m_counterWidth = -1;
    std::shared_ptr<CVirtualTree> m_tree;
    CXmlFileSeries* m_series = nullptr;
    int m_fileCount = 0;
    std::string m_doctypeRoot;
    std::string m_schemaLocation;
    std::string m_schemaUri; // the location as the files name it (LocationAsUri)
    std::string m_rootAttributes;
    int m_errorId = 0;
    int m_schemaKind = kSchemaNone;
    bool m_overwriteAll = false;
    int m_stylesheetType = kStylesheetNone;
    std::string m_stylesheetLocation;
    std::string m_stylesheetUri;
    std::string m_processingInstructions;
    bool m_validate = false;
    // The cancel flag of the host of the running WriteXml, for the checks.
    std::function<bool()> m_cancelProbe;
    // The export's checks share what they learn of its schema.
    std::shared_ptr<SchemaVerdicts> m_schemaVerdicts = std::make_shared<SchemaVerdicts>();
};

} // namespace tarnwick
