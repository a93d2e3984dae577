#pragma once
// Connects the build engine's XML step to the XML writer: an XML job gets its
// own copies of the settings and of the output element tree when it starts,
// and its output step runs CXMLContext::WriteXml on them.

namespace tarnwick {

class CElementTree;
class CVirtualTree;
class CXmlEngine;

// Clears the virtual tree and copies the element tree's first top-level item
// and its descendants into it, parents before children, in display order. An
// owning tree gets copies of the element nodes, a non-owning one refers to
// the live nodes. False, leaving the tree empty, when the element tree has no
// item or a node cannot be added.
bool CopyElementTree(CElementTree& source, CVirtualTree& tree);

// Installs the XML writer and the XML job preparer on the engine.
void InstallXmlOutput(CXmlEngine& engine);

} // namespace tarnwick
