#pragma once
// A DTD or schema the document has loaded, and the readers that load one. The
// document keeps the model it has until a new one has been read in full.

#include <memory>
#include <string>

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
};

} // namespace tarnwick
