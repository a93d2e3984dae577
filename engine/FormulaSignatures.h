#pragma once
// The signature table of the formula language: for each token number the
// argument counts and the argument and result types it accepts.

#include <span>

namespace tarnwick::formula {

struct Signature {
    int argCount;    // -1: a list, every argument of the type args[0]
    int args[4];
    int result;
};

struct SignatureEntry {
    int minArgs;
    int maxArgs;     // -1: no limit
    std::span<const Signature> signatures;
};

// The entry of a token number; null when the token has no signatures.
const SignatureEntry* FindSignatureEntry(int code);

} // namespace tarnwick::formula
