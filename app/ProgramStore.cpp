/*
 * Adapts the profile reader and writer to IProfileStore. Open builds a CProfile aimed at a staging
 * copy of the output options. Load then reads into that copy and straight into the field table and
 * element tree, copies the options back to the caller only on success, and drops the profile
 * either way. Save builds a fresh writer each time, aimed at a copy of the caller's options. Open
 * must come before Load; without an open profile Load returns false.
 */
#include "app/ProgramStore.h"

#include "schema/ElementTree.h"
#include "schema/Profile.h"

namespace tarnwick {

namespace {

class CProfileFileStore final : public IProfileStore {
public:
    CProfileFileStore(CReportDB& fields, CElementTree& elements, std::function<ITemplateTree*()> templateTree)
        : m_fields(fields), m_elements(elements), m_templateTree(std::move(templateTree))
    {
    }

    int Open(const std::string& path) override
    {
        // Staging is reset before the profile is built, because the profile keeps a pointer to
        // m_staging; the pointer stays valid because m_staging is a member.
        m_staging = ProfileOutputOptions();
        m_profile = std::make_unique<CProfile>(targets(&m_staging));
        return m_profile->Open(path);
    }

    bool Load(ProfileOutputOptions& output) override
    {
        m_error.clear();
        m_errorLine = 0;
        if (!m_profile)
            return false;
        m_staging = output; // what the profile does not name keeps its value
        bool ok = false;
        {
            // The element tree's views hear of one reset, not of every element read.
            const CElementTree::BulkChange change(m_elements);
            ok = m_profile->Load();
        }
        if (ok)
            output = m_staging;
        else {
            m_error = m_profile->GetErrorMessage();
            m_errorLine = m_profile->GetErrorLine();
        }
        // The profile is released after every Load, whether it succeeded or failed, so a second
        // Load without another Open returns false.
        m_profile.reset();
        return ok;
    }

    bool Save(const std::string& path, const ProfileOutputOptions& output) override
    {
        // The targets take a non-const pointer, so the writer gets a local copy and the caller's
        // options are left untouched.
        ProfileOutputOptions copy = output;
        ProfileTargets t = targets(&copy);
        // Siblings are written in the tree's order: read back, they are numbered so.
        t.templateTree = m_templateTree ? m_templateTree() : nullptr;
        CProfile writer(t);
        return writer.Save(path);
    }

    std::string LoadError() const override { return m_error; }
    int LoadErrorLine() const override { return m_errorLine; }

private:
    ProfileTargets targets(ProfileOutputOptions* output) const
    {
        ProfileTargets t;
        t.fields = &m_fields;
        t.elementTree = &m_elements;
        t.output = output;
        return t;
    }

    CReportDB& m_fields;
    CElementTree& m_elements;
    std::function<ITemplateTree*()> m_templateTree;
    std::unique_ptr<CProfile> m_profile;
    ProfileOutputOptions m_staging; // the reader's target until the load succeeded
    std::string m_error;
    int m_errorLine = 0;
};

} // namespace

// The callback is moved into the store and called again at each Save, so each Save uses whatever
// tree it returns at that moment.
std::unique_ptr<IProfileStore> MakeProgramProfileStore(CReportDB& fields, CElementTree& elements,
                                                       std::function<ITemplateTree*()> templateTree)
{
    return std::make_unique<CProfileFileStore>(fields, elements, std::move(templateTree));
}

} // namespace tarnwick
