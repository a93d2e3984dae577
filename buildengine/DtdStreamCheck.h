#pragma once
// The check of a file against the DTD its DOCTYPE names, read as a stream,
// that tells the first error libxml2's whole-file check (its validating
// parse that builds the whole document) tells, at that check's line and in
// its words, wherever the reads of the file fall.
//
// libxml2's parser reads the file once and builds each element while it is
// open; its continuous validation (the one its streaming reader uses) checks
// each child against its parent's model as it comes. The whole-file check
// tells an element's content error at its end tag, its attributes at its
// start tag and IDREFs once the whole document is read: each error found is
// held until the parse reaches the place where that check tells it, and
// the first one to get there is told. An element is freed at its end tag:
// what is kept is the open elements, each with the start of what it held.

#include "buildengine/IdValueSet.h"
#include "xmlcheck/SchemaCheckRun.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// Reads the file from fd's start (its DTD loaded and checked as options
// say) and checks it; notMatched is what a file that does not match, yet
// has no error told, is told. The IDs and IDREF values the check keeps
// take no more than idBytes: a file that has more is told so, at the line
// reached.
xmlcheck::Verdict CheckAgainstDtd(int fd, const std::string& url, int options,
                                  const std::function<bool()>& cancelProbe, const char* notMatched,
                                  std::uint64_t idBytes = kIdTableBytes);

} // namespace tarnwick
