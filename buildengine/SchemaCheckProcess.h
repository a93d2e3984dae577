#pragma once
// Runs one check of a file against an XML schema (libxml2's compile and
// validation) in a process of its own, the program's check helper: libxml2
// cannot be stopped inside a call, and compiling a content model may run
// long. The helper reads the checked file from a descriptor it is handed,
// as a stream. The caller's cancel probe is polled while the check runs; on
// cancel, or past the bounds of time and memory, the process is ended.

#include "xmlcheck/SchemaCheckRun.h"

#include <functional>
#include <string>

namespace tarnwick {

struct SchemaCheckResult {
    enum class Kind {
        Done,         // verdict holds what the check found
        Cancelled,    // the probe asked to stop; the process is gone
        TooCostly,    // the process passed its bound of processor time or memory
        HelperFailed, // the helper ended otherwise, without a verdict
    };
    Kind kind = Kind::Done;
    xmlcheck::Verdict verdict;
    std::string why; // for TooCostly: what it would take more than; for HelperFailed: how it ended
};

struct SchemaCheckSetup {
    std::uint64_t documentBytes = 0; // the size of the checked file (its time bound grows with it)
    std::string helper;              // the helper to run; empty: the one beside the program
};

// The check of the file open on documentFd (read from its start; -1 with
// compileOnly). Runs in this process when the helper cannot be started
// (named in the debug log), reading the file as a stream and polling the
// probe as it reads.
SchemaCheckResult RunSchemaCheck(const xmlcheck::Request& request, int documentFd,
                                 const std::function<bool()>& cancelProbe, const SchemaCheckSetup& setup = {});

// Where the helper is looked for: beside the running program.
std::string SchemaCheckHelperPath();

} // namespace tarnwick
