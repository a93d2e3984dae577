#pragma once
// Runs one check of a file against an XML schema (libxml2's compile and
// validation) in a process of its own, the program's check helper: libxml2
// cannot be stopped inside a call, and compiling a content model may run
// long. The caller's cancel probe is polled while the check runs; on cancel,
// or past the bounds of time and memory, the process is ended.

#include "xmlcheck/SchemaCheckRun.h"

#include <functional>
#include <string>

namespace tarnwick {

struct SchemaCheckResult {
    enum class Kind {
        Done,      // verdict holds what the check found
        Cancelled, // the probe asked to stop; the process is gone
        TooCostly, // the process passed its bound of processor time or memory
    };
    Kind kind = Kind::Done;
    xmlcheck::Verdict verdict;
    std::string why; // for TooCostly: what it would take more than
};

// The check, with request's bounds of processor time and memory filled in
// from the sizes checked. Runs in this process when the helper cannot be
// started (named in the debug log).
SchemaCheckResult RunSchemaCheck(xmlcheck::Request request, const std::function<bool()>& cancelProbe);

// Where the helper is looked for: beside the running program.
std::string SchemaCheckHelperPath();

} // namespace tarnwick
