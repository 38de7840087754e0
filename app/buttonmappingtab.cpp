/*
 * Builds the Button Mapping tab as kTileCount tiles in a scrolling flow layout, tile n showing
 * logical button n's physical button, invert and toggle, and keeps them in step with
 * DeviceConfig's button_mapping array and two 64-bit masks, where bit n-1 belongs to logical n.
 * Tile edits reach the record through onTileValue and onTileFlag; record changes come back through
 * showMapping and showMask with the tile's signals blocked, so nothing echoes. applyEntries is the
 * bulk path for reset, import and marker revert, writing tiles and record together. Export and
 * import move entries through .tavmap files, and addMarkers compares each tile with a snapshot.
 */
#include "buttonmappingtab.h"

#include "applog.h"
#include "btnmapwidget.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "flowlayout.h"
#include "mainwindow.h"
#include "modifiedmarkers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kFileFilter = QStringLiteral("Button map (*.tavmap)");
const QString kDefaultName = QStringLiteral("button_map.tavmap");
// Long enough to read the reason after the known text.
constexpr int kFailureMessageMs = 5000;

// bit must lie in 0..63 for the shift to be defined; callers pass logical - 1. Example: mask
// 0b0101, bit 1, on gives 0b0111; bit 0, off gives 0b0100.
uint64_t withBit(uint64_t mask, int bit, bool on)
{
    const uint64_t b = uint64_t(1) << bit;
    return on ? (mask | b) : (mask & ~b);
}

bool sameEntry(const ButtonMapEntry &a, const ButtonMapEntry &b)
{
    // Flags are optionals, so an unset flag equals only another unset one.
    return a.physical == b.physical && a.inverted == b.inverted && a.toggle == b.toggle;
}

QString describeEntry(const ButtonMapEntry &e)
{
    // Physical 7 and inverted gives "Base: button 7, inverted"; an unset flag counts as off.
    QString text = QStringLiteral("Base: button %1").arg(e.physical);
    if (e.inverted.value_or(false))
        text += QStringLiteral(", inverted");
    if (e.toggle.value_or(false))
        text += QStringLiteral(", toggle");
    return text;
}

} // namespace

ButtonMappingTab::ButtonMappingTab(
    MainWindow *window, QWidget *page, DeviceConfig *config, DataPacket *telemetry)
    : QObject(window)
    , m_window(window)
    , m_config(config)
    , m_telemetry(telemetry)
{
    setObjectName(QStringLiteral("buttonMappingTab"));
    buildTiles(page);

    // Record to tiles; the tiles' own signals go the other way through the lambdas built in
    // buildTiles.
    connect(m_config, &DeviceConfig::button_mappingChanged, this, &ButtonMappingTab::showMapping);
    connect(m_config, &DeviceConfig::button_inv_maskChanged, this,
        [this](uint64_t mask) { showMask(mask, true); });
    connect(m_config, &DeviceConfig::button_tgl_maskChanged, this,
        [this](uint64_t mask) { showMask(mask, false); });

    // Returns null after a warning when the page lacks the button, so the tab still builds and
    // only that action is left unwired.
    const auto wire = [page](const char *name) {
        auto *button = page->findChild<QPushButton *>(QLatin1String(name));
        if (!button)
            qCWarning(lcApp) << "Button Mapping tab without" << name;
        return button;
    };
    if (QPushButton *b = wire("b_reset_mapping"))
        connect(b, &QPushButton::clicked, this, &ButtonMappingTab::resetMapping);
    if (QPushButton *b = wire("b_export_mapping"))
        connect(b, &QPushButton::clicked, this, &ButtonMappingTab::exportButtonMap);
    if (QPushButton *b = wire("b_import_mapping"))
        connect(b, &QPushButton::clicked, this, &ButtonMappingTab::importButtonMap);
}

void ButtonMappingTab::buildTiles(QWidget *page)
{
    auto *box = page->findChild<QGroupBox *>(QStringLiteral("gb_btn_map"));
    // A new box under the page stands in, so the tiles and everything bound to them still exist.
    if (!box) {
        qCWarning(lcApp) << "Button Mapping tab without gb_btn_map";
        box = new QGroupBox(page);
    }
    // The tiles wrap to the width; a window too low for all rows scrolls instead of hiding the
    // last ones.
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("scroll_btn_map"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    boxLayout->addWidget(scroll);
    auto *tiles = new QWidget(scroll);
    tiles->setObjectName(QStringLiteral("btn_map_tiles"));
    auto *flow = new FlowLayout(tiles);
    // Tile n is logical button n: m_tiles holds it at n - 1, m_buttonWidgets under key n.
    m_tiles.reserve(kTileCount);
    for (int n = 1; n <= kTileCount; ++n) {
        auto *tile = new BtnMapWidget(n, m_telemetry, tiles);
        tile->setObjectName(QStringLiteral("btn_map_%1").arg(n));
        // Before any binding exists, so nothing reaches the record.
        tile->resetToIdentity();
        flow->addWidget(tile);
        m_tiles.append(tile);
        m_buttonWidgets.insert(n, tile);
        // Each lambda captures n, so the slots know which logical button changed.
        connect(tile, &BtnMapWidget::valueChanged, this,
            [this, n](int value) { onTileValue(n, value); });
        connect(tile, &BtnMapWidget::invertChanged, this,
            [this, n](int value) { onTileFlag(n, true, value); });
        connect(tile, &BtnMapWidget::toggleChanged, this,
            [this, n](int value) { onTileFlag(n, false, value); });
    }
    scroll->setWidget(tiles);
}

BtnMapWidget *ButtonMappingTab::tile(int logical) const
{
    // Null for any number outside 1..tile count.
    if (logical < 1 || logical > m_tiles.size())
        return nullptr;
    return m_tiles[logical - 1];
}

QVector<ButtonMapEntry> ButtonMappingTab::entries() const
{
    QVector<ButtonMapEntry> result;
    result.reserve(m_tiles.size());
    // Read from the tiles, not the record, so export writes what the tab shows.
    for (const BtnMapWidget *t : m_tiles)
        result.append({t->logicalId(), int(t->physicalButton()), t->isInvert(), t->isToggle()});
    return result;
}

ButtonMapEntry ButtonMappingTab::recordEntry(int logical) const
{
    // No range check: logical must be 1..ButtonMapping::kSize. Logical 3 reads map[2] and bit 2 of
    // each mask.
    const int bit = logical - 1;
    return {logical, int(m_config->button_mapping().map[bit]),
        bool((m_config->button_inv_mask() >> bit) & 1u),
        bool((m_config->button_tgl_mask() >> bit) & 1u)};
}

bool ButtonMappingTab::entryOf(
    const ConfigSnapshot &configuration, int logical, ButtonMapEntry *out)
{
    // Parameter indices are looked up once, on the first call.
    static const int mapIndex = paramIndex(ParamId::button_mapping);
    static const int invertIndex = paramIndex(ParamId::button_inv_mask);
    static const int toggleIndex = paramIndex(ParamId::button_tgl_mask);
    // Fails, leaving out untouched, for a logical number out of range or when any of the three
    // values cannot be read from the snapshot.
    if (logical < 1 || logical > ButtonMapping::kSize)
        return false;
    ButtonMapping mapping;
    uint64_t inverted = 0;
    uint64_t toggled = 0;
    if (!configuration.buttonMapping(mapIndex, &mapping)
        || !configuration.mask48(invertIndex, &inverted)
        || !configuration.mask48(toggleIndex, &toggled))
        return false;
    const int bit = logical - 1;
    *out = {
        logical, int(mapping.map[bit]), bool((inverted >> bit) & 1u), bool((toggled >> bit) & 1u)};
    return true;
}

void ButtonMappingTab::addMarkers(ModifiedMarkers *markers)
{
    if (!markers)
        return;
    const QVector<int> parameters {paramIndex(ParamId::button_mapping),
        paramIndex(ParamId::button_inv_mask), paramIndex(ParamId::button_tgl_mask)};
    for (BtnMapWidget *t : std::as_const(m_tiles)) {
        const int n = t->logicalId();
        ModifiedMarkers::Part part;
        part.parameters = parameters;
        part.differs = [this, n](const ConfigSnapshot &base) {
            ButtonMapEntry e;
            // A snapshot that cannot be read counts as unchanged.
            return entryOf(base, n, &e) && !sameEntry(e, recordEntry(n));
        };
        // The tile and the record as an edit of the tile sets them, never more than its entry.
        part.revert = [this, n](const ConfigSnapshot &base) {
            ButtonMapEntry e;
            if (entryOf(base, n, &e))
                applyEntries({e});
        };
        part.describe = [n](const ConfigSnapshot &base) {
            ButtonMapEntry e;
            // Empty text when the snapshot cannot be read.
            return entryOf(base, n, &e) ? describeEntry(e) : QString();
        };
        markers->addPart(t, std::move(part));
    }
}

void ButtonMappingTab::onTileValue(int logical, int value)
{
    // Out-of-range values are logged and dropped instead of being cut short by the uint8_t cast.
    if (logical < 1 || logical > ButtonMapping::kSize || value < 0
        || value > int(BtnMapWidget::kMaxPhysicalButton)) {
        qCWarning(lcApp) << "Tile" << logical << "reports physical button" << value
                         << "which the map cannot hold; not stored";
        return;
    }
    // The whole array is read, changed in one slot and written back.
    ButtonMapping mapping = m_config->button_mapping();
    mapping.map[logical - 1] = uint8_t(value);
    m_config->set_button_mapping(mapping);
}

void ButtonMappingTab::onTileFlag(int logical, bool invertMask, int value)
{
    if (logical < 1 || logical > ButtonMapping::kSize)
        return;
    // Any nonzero check state counts as on, so both Qt::Checked (2) and 1 set the bit.
    if (invertMask)
        m_config->set_button_inv_mask(
            withBit(m_config->button_inv_mask(), logical - 1, value != 0));
    else
        m_config->set_button_tgl_mask(
            withBit(m_config->button_tgl_mask(), logical - 1, value != 0));
}

void ButtonMappingTab::applyEntries(const QVector<ButtonMapEntry> &entries)
{
    // Starts from the record, so logical buttons not listed in entries keep their current map and
    // flags.
    ButtonMapping mapping = m_config->button_mapping();
    uint64_t inverted = m_config->button_inv_mask();
    uint64_t toggled = m_config->button_tgl_mask();
    for (const ButtonMapEntry &e : entries) {
        BtnMapWidget *t = tile(e.logical);
        // Entries for a missing tile or an unstorable physical number are skipped.
        if (!t || e.physical < 0 || e.physical > int(BtnMapWidget::kMaxPhysicalButton))
            continue;
        // Blocked so the tile's signals do not write a partial record through onTileValue or
        // onTileFlag in the middle of the loop.
        const QSignalBlocker blocker(t);
        t->setPhysicalButton(unsigned(e.physical));
        mapping.map[e.logical - 1] = uint8_t(e.physical);
        // An unset flag leaves both the tile and its bit as they were.
        if (e.inverted) {
            t->setInvert(*e.inverted);
            inverted = withBit(inverted, e.logical - 1, *e.inverted);
        }
        if (e.toggle) {
            t->setToggle(*e.toggle);
            toggled = withBit(toggled, e.logical - 1, *e.toggle);
        }
    }
    // One setter call for each value after the loop, not one per entry.
    m_config->set_button_mapping(mapping);
    m_config->set_button_inv_mask(inverted);
    m_config->set_button_tgl_mask(toggled);
}

void ButtonMappingTab::showMapping(const ButtonMapping &mapping)
{
    // Bounded by both the tile count and the array size.
    for (int i = 0; i < m_tiles.size() && i < ButtonMapping::kSize; ++i) {
        BtnMapWidget *t = m_tiles[i];
        // A field that already says the same stays as typed ("07" is 7, empty is 0).
        if (t->physicalButton() == mapping.map[i])
            continue;
        const QSignalBlocker blocker(t);
        t->setPhysicalButton(mapping.map[i]);
    }
}

void ButtonMappingTab::showMask(uint64_t mask, bool invertMask)
{
    for (int i = 0; i < m_tiles.size(); ++i) {
        // Bit i belongs to tile i, which is logical button i + 1.
        const bool on = (mask >> i) & 1u;
        BtnMapWidget *t = m_tiles[i];
        const QSignalBlocker blocker(t);
        if (invertMask)
            t->setInvert(on);
        else
            t->setToggle(on);
    }
}

void ButtonMappingTab::resetMapping()
{
    QVector<ButtonMapEntry> identity;
    identity.reserve(m_tiles.size());
    // Physical n for logical n; flags stay unset, so invert and toggle are kept.
    for (int n = 1; n <= m_tiles.size(); ++n)
        identity.append({n, n, std::nullopt, std::nullopt});
    applyEntries(identity);
}

ConfigFileResult ButtonMappingTab::exportMappingTo(const QString &path)
{
    const ConfigFileResult result = writeButtonMapFile(path, entries());
    // On failure the reason is logged and shown for kFailureMessageMs; the result still goes back
    // to the caller.
    if (!result) {
        qCWarning(lcApp).noquote()
            << "Export of the button map to" << path << "failed:" << result.error;
        m_window->statusBar()->showMessage(
            QStringLiteral("Failed to export mapping: %1").arg(result.error), kFailureMessageMs);
    }
    return result;
}

ConfigFileResult ButtonMappingTab::importMappingFrom(const QString &path)
{
    QVector<ButtonMapEntry> read;
    const ConfigFileResult result = readButtonMapFile(path, &read);
    if (!result) {
        qCWarning(lcApp).noquote()
            << "Import of the button map" << path << "failed:" << result.error;
        m_window->statusBar()->showMessage(
            QStringLiteral("Failed to import mapping: %1").arg(result.error), kFailureMessageMs);
        return result;
    }
    // Reached only after a successful read, so a failed import leaves tiles and record unchanged.
    applyEntries(read);
    return result;
}

void ButtonMappingTab::exportButtonMap()
{
    const QString folder = m_window->exportPath();
    // Suggests the last export folder, or just the default name when none is known.
    const QString suggestion
        = folder.isEmpty() ? kDefaultName : folder + QLatin1Char('/') + kDefaultName;
    QFileDialog dialog(m_window, QStringLiteral("Export button mapping"), suggestion, kFileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without the extension still gives a file the import dialog lists.
    dialog.setDefaultSuffix(QStringLiteral("tavmap"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // value(0) gives an empty string when nothing is selected.
    const QString file = dialog.selectedFiles().value(0);
    if (file.isEmpty())
        return;
    // Remembers the folder for the next export or import.
    m_window->setExportPath(QFileInfo(file).absolutePath());
    exportMappingTo(file);
}

void ButtonMappingTab::importButtonMap()
{
    const QString folder = m_window->exportPath();
    // Starts in the last folder, or at the default name when none is known.
    const QString file = QFileDialog::getOpenFileName(m_window,
        QStringLiteral("Import button mapping"), folder.isEmpty() ? kDefaultName : folder,
        kFileFilter, nullptr, QFileDialog::DontUseNativeDialog);
    if (file.isEmpty())
        return;
    m_window->setExportPath(QFileInfo(file).absolutePath());
    importMappingFrom(file);
}
