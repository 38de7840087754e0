// Feeds arbitrary documents to the .tavmap importer. All or nothing: a refused document leaves
// no entry behind (even where the caller's list held some) and says why; an accepted one holds
// only entries within the ranges, and exports to a text that imports to the same bindings.

#include "buttonmapfile.h"
#include "fuzzsupport.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initialiseOnce();

    const QByteArray document
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    // A caller's list that already holds bindings: none of them may survive a refusal.
    QVector<ButtonMapEntry> entries {{3, 9, true, {}}, {48, 255, {}, false}};
    const ConfigFileResult result = parseButtonMap(document, &entries);
    if (!result.ok) {
        check(!result.error.isEmpty());
        check(entries.isEmpty());
        return 0;
    }
    check(result.error.isEmpty());
    for (const ButtonMapEntry &e : entries) {
        check(e.logical >= ButtonMapEntry::kMinLogical && e.logical <= ButtonMapEntry::kMaxLogical);
        check(e.physical >= 0 && e.physical <= ButtonMapEntry::kMaxPhysical);
    }

    // The export writes absent flags as false; everything else comes back as it was.
    const std::string exported = buttonMapToJson(entries);
    QVector<ButtonMapEntry> again;
    check(bool(parseButtonMap(QByteArray::fromStdString(exported), &again)));
    check(again.size() == entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        ButtonMapEntry expected = entries.at(i);
        expected.inverted = expected.inverted.value_or(false);
        expected.toggle = expected.toggle.value_or(false);
        check(again.at(i) == expected);
    }
    check(buttonMapToJson(again) == exported);
    return 0;
}
