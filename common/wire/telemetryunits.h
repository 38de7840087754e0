#pragma once
// How each telemetry field is shown (telemetryfields.def): unit, scale and decimals, for the
// live grid, the Scope and the data log alike.
//
// Include this only from .cpp files: moc reads a file once per header, so a header that moc
// reads must not use up telemetryfields.def before its own class expands it.

#include <cstring>

namespace wire {

struct TelemetryUnit
{
    const char *name;
    const char *unit; // UTF-8, "" for a plain count
    double scale; // shown value = raw x scale
    int decimals;
};

// The field's unit, or null for a name that is no telemetry field.
inline const TelemetryUnit *telemetryUnit(const char *name)
{
    static const TelemetryUnit kUnits[] = {
#define TAVIK_TELEMETRY_FIELD(type, name, offset, unit, scale, decimals)                           \
    {#name, unit, scale, decimals},
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD
    };
    if (!name)
        return nullptr;
    for (const TelemetryUnit &u : kUnits) {
        if (std::strcmp(u.name, name) == 0)
            return &u;
    }
    return nullptr;
}

} // namespace wire
