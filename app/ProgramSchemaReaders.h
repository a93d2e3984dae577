#pragma once
// The document's schema readers: a DTD through the program's own parser, XDR and
// XSD schemas through their readers over libxml2, each into a model of its own
// so that a failed read leaves the schema loaded before in place.

#include "app/SchemaSource.h"

#include <memory>

namespace tarnwick {

class CDTD;
class CXsdSchema;

// A DTD or an XDR schema, read into the schema model.
class CLoadedDtd final : public CLoadedSchema {
public:
    explicit CLoadedDtd(std::unique_ptr<CDTD> model);
    ~CLoadedDtd() override;
    const CDTD& Model() const { return *m_model; }
    // The root element chosen after the load is stored in the model.
    CDTD& Model() { return *m_model; }

private:
    std::unique_ptr<CDTD> m_model;
};

// An XSD schema as its reader holds it.
class CLoadedXsd final : public CLoadedSchema {
public:
    explicit CLoadedXsd(std::unique_ptr<CXsdSchema> schema);
    ~CLoadedXsd() override;
    CXsdSchema& Schema() const { return *m_schema; }

private:
    std::unique_ptr<CXsdSchema> m_schema;
};

class CProgramSchemaReaders final : public ISchemaReaders {
public:
    std::unique_ptr<CLoadedSchema> LoadDtd(const std::string& path, bool quiet) override;
    std::unique_ptr<CLoadedSchema> LoadXdr(const std::string& path, bool quiet) override;
    std::unique_ptr<CLoadedSchema> LoadXsd(const std::string& path, bool quiet) override;
    std::vector<std::string> LastLoadNotes() const override { return m_notes; }
    bool LastLoadRefused() const override { return m_refused; }

private:
    // Clears what the last load left.
    void BeginLoad();

    std::vector<std::string> m_notes;
    bool m_refused = false;
};

} // namespace tarnwick
