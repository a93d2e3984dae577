/*
 * CXmlEngineHost owns one CXmlEngine through a unique_ptr and implements each IXmlEngineHost call
 * by forwarding to it. Engine() exposes the engine itself for calls outside the interface. The
 * class is final, and it holds no state of its own beyond the engine.
 */
#pragma once
// The program's build engine as the frame sees it.

#include "app/EngineHost.h"

#include <memory>

namespace tarnwick {

class CElementTree;
class CReportDB;
class CXmlEngine;

class CXmlEngineHost final : public IXmlEngineHost {
public:
    // The XML jobs copy the output element tree when they start.
    explicit CXmlEngineHost(CReportDB& fields, CElementTree* elements = nullptr);
    ~CXmlEngineHost() override;

    CXmlEngine& Engine() { return *m_engine; }

    bool IsIdle() const override;
    int JobState() const override;
    CThreadJob* Job() const override;
    int CompleteJob(bool succeeded) override;
    void SetKnitNeeded(bool needed) override;
    bool IsKnitNeeded() const override;
    void SetPreviewOutOfDate(bool outOfDate) override;
    bool IsPreviewOutOfDate() const override;
    unsigned ErrorMessageId() const override;
    bool StartBuildXml(const CXMLContext& context, bool preview) override;
    bool StartBuildTables(int level) override;
    bool EvaluateTemplateFilter(int level) override;
    void BeginChange() override;
    void EndChange() override;
    void SetMainFrame(QObject* frame) override;
    void EndExtraction() override;

private:
    std::unique_ptr<CXmlEngine> m_engine;
};

} // namespace tarnwick
