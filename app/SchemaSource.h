#pragma once
// A DTD or schema the document has loaded, and the readers that load one. The
// document keeps the model it has until a new one has been read in full.

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class CLoadedSchema {
public:
    virtual ~CLoadedSchema() = default;
};

class ISchemaReaders {
public:
    virtual ~ISchemaReaders() = default;
    // Each reads the path into a new model; null when it fails (after its
    // message unless quiet).
    virtual std::unique_ptr<CLoadedSchema> LoadDtd(const std::string& path, bool quiet) = 0;
    virtual std::unique_ptr<CLoadedSchema> LoadXdr(const std::string& path, bool quiet) = 0;
    virtual std::unique_ptr<CLoadedSchema> LoadXsd(const std::string& path, bool quiet) = 0;
    // What the last load noted up to its end: the parser's reports in order,
    // and for a failed load its reason (when the reports do not hold it).
    // Empty when nothing was noted.
    virtual std::vector<std::string> LastLoadNotes() const { return {}; }
    // True when the last load read the schema whole but refused it: a name or
    // value that Windows-1252 cannot hold. Its message is shown even when
    // quiet, and no other reader is to try the file.
    virtual bool LastLoadRefused() const { return false; }
};

} // namespace tarnwick
