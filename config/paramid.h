#pragma once

// A parameter named by type: one enumerator per line of parameters.def, in declaration order, so
// the enumerator's value is the parameter's index. A misspelt name is a compile error; names as
// strings remain only where files and the command line need them.
enum class ParamId : int {
#define TAVIK_PARAM(name, kind, offset, bit) name,
#include "parameters.def"
    Count
};

constexpr int paramIndex(ParamId id)
{
    return static_cast<int>(id);
}
