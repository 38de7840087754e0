#pragma once
// What every config fuzz target needs: a silent log, an assertion that survives release builds,
// and the one-time set-up of the configuration's types.

#include "configparameters.h"
#include "deviceconfig.h"
#include "parametercatalogue.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Aborts, so that libFuzzer keeps the input, when a property does not hold; names the line of
// the failed check first.
inline void check(bool ok, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed at %s:%d\n", file, line);
        std::abort();
    }
}

// Call first in LLVMFuzzerTestOneInput: the parsers' diagnostics would drown the fuzzer's output.
inline void initialiseOnce()
{
    static const bool initialised = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        registerConfigMetaTypes();
        return true;
    }();
    (void)initialised;
}

// A record as a base holds it: every value inside its parameter's range (a fresh record's zeros
// are not, and a file holding them is refused on import by design).
inline void startInsideRanges(DeviceConfig &config)
{
    for (const ConfigParameter &p : configParameters()) {
        const ParameterInfo &info = parameterInfo(p.index);
        if (!info.hasRange() || info.isValid(p.read(config).toLongLong()))
            continue;
        const qint64 inside = info.choices == ParamChoices::None
            ? info.minimum
            : qint64(paramChoiceList(info.choices).front().second);
        p.write(config, QVariant(inside));
    }
    config.setParametersModified(false);
}

} // namespace fuzz
