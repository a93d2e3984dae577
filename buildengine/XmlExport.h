#pragma once
// Connects the build engine's XML step to the XML writer: an XML job gets its
// own copies of the settings and of the element tree when it starts, and its
// output step runs CXMLContext::WriteXml on them.

#include <memory>

namespace tarnwick {

class CVirtualTree;
class CXmlEngine;

// An owning copy of the tree: every element node copied, the shape kept.
std::shared_ptr<CVirtualTree> CopyVirtualTree(const CVirtualTree& tree);

// Installs the XML writer and the XML job preparer on the engine.
void InstallXmlOutput(CXmlEngine& engine);

} // namespace tarnwick
