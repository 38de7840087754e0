// The Button Mapping tab in the real window: 48 tiles bound both ways to the record's button
// map and masks (a received map only shows), the tiles following telemetry from the simulated
// base and from telemetry messages, Reset Mapping, and the .tavmap export and import through
// the real dialogs, every import case as a row.

#include "btnbindlineedit.h"
#include "btnmapwidget.h"
#include "buttonmappingtab.h"
#include "configimage.h"
#include "configsafety.h"
#include "configuratorresources.h"
#include "contextmenutesting.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "flowlayout.h"
#include "imagefields.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "modifiedmarkers.h"
#include "simulatedbase.h"
#include "tavikcomm.h"
#include "telemetrydriver.h"
#include "undohistory.h"
#include "windowrig.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using testsupport::TelemetryDriver;

namespace {

// Opens the real window with the Button Mapping tab as the current tab. The window is made active
// so that setFocus and key clicks reach the tile fields. The simulated base, device record, data
// packet and status message come from WindowRig.
struct Rig : testsupport::WindowRig
{
    ButtonMappingTab *tab = nullptr;

    Rig()
    {
        // Can be null if the window holds no mapping tab; tilesFillTheGroupBox checks for that.
        tab = window->findChild<ButtonMappingTab *>();
        WindowRig::find<QTabWidget>("tabWidget")
            ->setCurrentWidget(WindowRig::find<QWidget>("tab_mapping"));
        QApplication::setActiveWindow(window.get());
    }

    // Returns the result of connecting to the simulated base and waiting for its first
    // configuration.
    bool connect() { return connectAndWaitForConfig(); }

    // Tiles are numbered by logical button from 1 to 48; numbers outside that range give null, as
    // tilesFillTheGroupBox checks.
    BtnMapWidget *tile(int n) const { return tab->tile(n); }
    QLineEdit *field(int n) const
    {
        return tile(n)->findChild<QLineEdit *>(QStringLiteral("line_btnid"));
    }
    QPushButton *button(int n, const char *name) const
    {
        return tile(n)->findChild<QPushButton *>(QLatin1String(name));
    }
    QPushButton *find(const char *name) const { return WindowRig::find<QPushButton>(name); }
    // The markers belong to the window's ConfigSafety child; tests call refresh on them before
    // asking what is marked.
    ModifiedMarkers *markers() const { return window->findChild<ConfigSafety *>()->markers(); }
    // The tab text counts modified parameters, for example "Button Mapping (2)", and has no count
    // when nothing is modified.
    QString mappingTitle() const
    {
        auto *tabs = WindowRig::find<QTabWidget>("tabWidget");
        return tabs->tabText(tabs->indexOf(WindowRig::find<QWidget>("tab_mapping")));
    }
    // The frame drawn round a marked tile, or null.
    QWidget *outline(int n) const
    {
        // A frame matches only when it is exactly 2 pixels larger than the tile on each side and
        // is visible. For example, a tile at (10,10) with size 80x40 matches a frame at (8,8) with
        // size 84x44.
        const QRect around = tile(n)->geometry().adjusted(-2, -2, 2, 2);
        for (QWidget *w : tile(n)->parentWidget()->findChildren<QWidget *>(
                 QStringLiteral("modified_outline"), Qt::FindDirectChildrenOnly))
            if (w->geometry() == around && w->isVisible())
                return w;
        return nullptr;
    }
};

// Sum of the absolute channel differences, from 0 to 765. For example, (0x30,0x8c,0xc6) against
// (0xef,0xef,0xef) gives 191+99+41 = 331.
int colourDistance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue());
}

// Used inside ModalAnswerer callbacks to answer a file dialog before accepting it; the export case
// passes a name without its extension.
void chooseFile(QFileDialog *dialog, const QString &file)
{
    if (QWidget *focus = dialog->focusWidget())
        focus->clearFocus();
    dialog->selectFile(file);
}

// True only if the file opened and every byte was written; an existing file is truncated.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Logical button n maps to physical n, so map[4] is 5. This is the layout the tiles show when they
// are first built.
ButtonMapping identity()
{
    ButtonMapping m;
    for (int i = 0; i < ButtonMapping::kSize; ++i)
        m.map[i] = uint8_t(i + 1);
    return m;
}

} // namespace

class TestButtonMappingTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tilesFillTheGroupBox();
    void receivedMapShowsWithoutWritingBack();
    void tileEditsWriteTheRecord();
    void recordChangesShowInTheTiles();
    void resetMappingRestoresIdentity();
    void focusedTileBindsPressedButton();
    void tileLightsWhileLogicalPressed();
    void tileFollowsTheBasesLogicalButton();
    void exportImportRoundTrip();
    void importCases_data();
    void importCases();
    void failedExportIsReported();
    void cancelledDialogsChangeNothing();
    void modifiedTilesAreMarkedAndRevert();
    void buttonBindingFieldKeepsItsMenu();
    void markerFollowsThePalette_data();
    void markerFollowsThePalette();

private:
    // Recreated for each test. Each expect queues one answer for the next modal dialog, and
    // cleanup checks that every dialog shown was expected and that every queued answer was used.
    std::unique_ptr<ModalAnswerer> answerer;
    testsupport::WindowTestHome home;
};

void TestButtonMappingTab::initTestCase()
{
    // If the test home cannot be set up, the whole run fails.
    QVERIFY(home.setUp(QStringLiteral("BrontelFFB-test")));
}

void TestButtonMappingTab::init()
{
    // Clears the settings so that state such as the remembered export folder does not carry from
    // one test to the next.
    QSettings().clear();
    answerer = std::make_unique<ModalAnswerer>();
}

void TestButtonMappingTab::cleanup()
{
    QVERIFY2(answerer->unexpected().isEmpty(), qPrintable(answerer->unexpected().join("; ")));
    QCOMPARE(answerer->pending(), 0);
    answerer.reset();
}

void TestButtonMappingTab::tilesFillTheGroupBox()
{
    Rig rig;
    QVERIFY(rig.tab);
    auto *box = rig.window->findChild<QGroupBox *>(QStringLiteral("gb_btn_map"));
    auto *tiles = box->findChild<QWidget *>(QStringLiteral("btn_map_tiles"));
    QVERIFY(tiles);
    QVERIFY(dynamic_cast<FlowLayout *>(tiles->layout()));
    // The 48 tiles sit in the flow layout in logical order, so item n-1 is tile n.
    QCOMPARE(tiles->layout()->count(), 48);
    QCOMPARE(rig.tab->buttonWidgets().size(), 48);
    for (int n = 1; n <= 48; ++n) {
        BtnMapWidget *t = rig.tile(n);
        QVERIFY(t);
        QCOMPARE(rig.tab->buttonWidgets().value(n), t);
        QCOMPARE(tiles->layout()->itemAt(n - 1)->widget(), t);
        QCOMPARE(t->logicalId(), n);
        QCOMPARE(t->physicalButton(), unsigned(n));
        QVERIFY(!t->isInvert());
        QVERIFY(!t->isToggle());
    }
    for (int n : {-1, 0, 49, 64, 1000})
        QCOMPARE(rig.tab->tile(n), nullptr);
    // Building the tiles wrote nothing.
    QCOMPARE(rig.config.button_mapping(), ButtonMapping());
    QVERIFY(!rig.config.parametersModified());
    QVERIFY(!rig.window->hasUnappliedChanges());
    for (const char *name : {"b_import_mapping", "b_export_mapping", "b_reset_mapping"})
        QVERIFY2(rig.find(name), name);
}

void TestButtonMappingTab::receivedMapShowsWithoutWritingBack()
{
    Rig rig;
    // Every byte a map entry can hold, hat codes included, and both masks past bit 31.
    QByteArray map(48, '\0');
    // The 12 values are cycled, so tile n shows values[(n-1) % 12]. For example, tile 13 shows 0
    // and tile 20 shows 146.
    const uint8_t values[] = {0, 1, 64, 65, 100, 101, 128, 146, 190, 191, 200, 255};
    for (int i = 0; i < 48; ++i)
        map[i] = char(values[i % 12]);
    // Bits 0, 33 and 47 invert tiles 1, 34 and 48; the toggle bits 1, 2 and 40 mark tiles 2, 3 and
    // 41.
    const uint64_t inverted = (uint64_t(1) << 47) | (uint64_t(1) << 33) | 1u;
    const uint64_t toggled = (uint64_t(1) << 40) | 0x6u;
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::writeBytes(image, "button_mapping", map));
    QVERIFY(ImageFields::write(image, "button_inv_mask", qint64(inverted)));
    QVERIFY(ImageFields::write(image, "button_tgl_mask", qint64(toggled)));
    // Applied to the simulated base before connecting, so the first configuration the window
    // receives carries these values.
    QVERIFY(rig.sim.model().applyImage(image));
    const QByteArray sent = rig.sim.model().activeImage();

    QSignalSpy mapChanges(&rig.config, &DeviceConfig::button_mappingChanged);
    QSignalSpy invChanges(&rig.config, &DeviceConfig::button_inv_maskChanged);
    QVERIFY(rig.connect());
    // The extra wait gives any write-back a chance to happen before the counts are checked.
    QTest::qWait(100);
    for (int n = 1; n <= 48; ++n) {
        QCOMPARE(rig.tile(n)->physicalButton(), unsigned(values[(n - 1) % 12]));
        QCOMPARE(rig.field(n)->text(), QString::number(values[(n - 1) % 12]));
        QCOMPARE(rig.tile(n)->isInvert(), bool((inverted >> (n - 1)) & 1u));
        QCOMPARE(rig.tile(n)->isToggle(), bool((toggled >> (n - 1)) & 1u));
    }
    // One change each, from the image; nothing written back.
    QCOMPARE(mapChanges.count(), 1);
    QCOMPARE(invChanges.count(), 1);
    QVERIFY(!rig.config.parametersModified());
    QVERIFY(!rig.window->hasUnappliedChanges());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rig.config.button_mapping().map), 48), map);
    // Rebuilding the image from the record gives back the exact bytes the base sent, so showing
    // the map changed no field.
    QCOMPARE(buildConfigImage(rig.config), sent);
}

void TestButtonMappingTab::tileEditsWriteTheRecord()
{
    Rig rig;
    // Starts from the identity map with tile 21 inverted and tile 48 toggled. The modified flag is
    // then cleared so that only the edit below can set it.
    rig.config.set_button_mapping(identity());
    rig.config.set_button_inv_mask(uint64_t(1) << 20);
    rig.config.set_button_tgl_mask(uint64_t(1) << 47);
    rig.config.resetParametersModified();

    // Typing a hat code into tile 5.
    rig.field(5)->setFocus();
    // Focus arrives through the event loop, so the check is retried.
    QTRY_VERIFY(rig.field(5)->hasFocus());
    // Selects the existing "5" so that the typed text replaces it.
    rig.field(5)->selectAll();
    QTest::keyClicks(rig.field(5), QStringLiteral("191"));
    QCOMPARE(rig.config.button_mapping().map[4], uint8_t(191));
    QVERIFY(rig.config.parametersModified());
    // Typing goes on undisturbed: the field keeps what was typed.
    QCOMPARE(rig.field(5)->text(), QStringLiteral("191"));
    // Emptied: no physical button.
    rig.field(5)->clear();
    QCOMPARE(rig.config.button_mapping().map[4], uint8_t(0));
    QCOMPARE(rig.field(5)->text(), QString());
    ButtonMapping expected = identity();
    expected.map[4] = 0;
    QCOMPARE(rig.config.button_mapping(), expected);

    // The flags set and clear their own bit only.
    QTest::mouseClick(rig.button(48, "cb_invert"), Qt::LeftButton);
    QCOMPARE(rig.config.button_inv_mask(), (uint64_t(1) << 20) | (uint64_t(1) << 47));
    // Tile 21 was already inverted through bit 20, so this click clears that bit and leaves only
    // bit 47.
    QTest::mouseClick(rig.button(21, "cb_invert"), Qt::LeftButton);
    QVERIFY(rig.button(21, "cb_invert")->isChecked() == false);
    QCOMPARE(rig.config.button_inv_mask(), uint64_t(1) << 47);
    QTest::mouseClick(rig.button(1, "cb_toggle"), Qt::LeftButton);
    QCOMPARE(rig.config.button_tgl_mask(), (uint64_t(1) << 47) | 1u);
}

void TestButtonMappingTab::recordChangesShowInTheTiles()
{
    Rig rig;
    // The tile is set by hand to 7 first; the record write below must override it with 200.
    rig.tile(7)->setPhysicalButton(7);
    ButtonMapping mapping = identity();
    mapping.map[6] = 200;
    mapping.map[47] = 0;
    QSignalSpy changes(&rig.config, &DeviceConfig::button_mappingChanged);
    rig.config.set_button_mapping(mapping);
    // Bit 6 sets the toggle on tile 7 only, which the checks on tiles 7 and 8 confirm.
    rig.config.set_button_tgl_mask(uint64_t(1) << 6);
    QCOMPARE(rig.tile(7)->physicalButton(), 200u);
    QCOMPARE(rig.field(48)->text(), QStringLiteral("0"));
    QVERIFY(rig.tile(7)->isToggle());
    QVERIFY(!rig.tile(8)->isToggle());
    // Shown, not written again.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(rig.config.button_mapping(), mapping);
}

void TestButtonMappingTab::resetMappingRestoresIdentity()
{
    Rig rig;
    ButtonMapping scrambled;
    // Reverses the map, so tile 1 holds 48 and tile 48 holds 1.
    for (int i = 0; i < 48; ++i)
        scrambled.map[i] = uint8_t(48 - i);
    rig.config.set_button_mapping(scrambled);
    // 0xF0F0 sets bits 4 to 7 and 12 to 15, which inverts tile 5; 0x0F0F sets bits 0 to 3 and 8 to
    // 11, which toggles tile 1. Both are checked after the reset.
    rig.config.set_button_inv_mask(0xF0F0u);
    rig.config.set_button_tgl_mask(0x0F0Fu);
    // Cleared so that the check at the end shows the reset itself marked the record as modified.
    rig.config.resetParametersModified();
    QSignalSpy changes(&rig.config, &DeviceConfig::button_mappingChanged);

    rig.find("b_reset_mapping")->click();
    QCOMPARE(rig.config.button_mapping(), identity());
    for (int n = 1; n <= 48; ++n)
        QCOMPARE(rig.tile(n)->physicalButton(), unsigned(n));
    // One write of the whole map; the flags are left alone.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(rig.config.button_inv_mask(), uint64_t(0xF0F0u));
    QCOMPARE(rig.config.button_tgl_mask(), uint64_t(0x0F0Fu));
    QVERIFY(rig.tile(5)->isInvert());
    QVERIFY(rig.tile(1)->isToggle());
    QVERIFY(rig.config.parametersModified());
}

void TestButtonMappingTab::focusedTileBindsPressedButton()
{
    Rig rig;
    // Feeds simulated telemetry into the window's data packet.
    TelemetryDriver base(&rig.data);
    rig.config.set_button_mapping(identity());
    // The window must be active before a field can take focus.
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.field(3)->setFocus();
    QTRY_VERIFY(rig.field(3)->hasFocus());
    // A press while tile 3's field has focus binds physical 17 to logical 3, both in the tile and
    // in the record.
    base.press(17);
    QCOMPARE(rig.tile(3)->physicalButton(), 17u);
    QCOMPARE(rig.config.button_mapping().map[2], uint8_t(17));
    QVERIFY(rig.tile(3)->isPhysicalPressed());
    // Tile 17 shows 17 as well and lights up without changing.
    QVERIFY(rig.tile(17)->isPhysicalPressed());
    QCOMPARE(rig.config.button_mapping().map[16], uint8_t(17));
    base.release(17);
    QVERIFY(!rig.tile(3)->isPhysicalPressed());
    // Hat 0 pushed down: 0x80 + 4.
    base.setHats(0x4);
    QCOMPARE(rig.config.button_mapping().map[2], uint8_t(132));
}

void TestButtonMappingTab::tileLightsWhileLogicalPressed()
{
    Rig rig;
    TelemetryDriver base(&rig.data);
    // Only tile 5 should light up for logical button 5.
    base.pressLogical(5);
    for (int n = 1; n <= 48; ++n)
        QCOMPARE(rig.tile(n)->isLogicalPressed(), n == 5);
    // Logical numbers beyond the tiles light nothing and touch nothing.
    base.pressLogical(64);
    base.pressLogical(49);
    QCOMPARE(rig.tile(48)->isLogicalPressed(), false);
    base.releaseLogical(5);
    QVERIFY(!rig.tile(5)->isLogicalPressed());
    QVERIFY(!rig.config.parametersModified());
}

void TestButtonMappingTab::tileFollowsTheBasesLogicalButton()
{
    Rig rig;
    // The simulated base blinks physical button 17 once a second; logical 5 follows it.
    QByteArray map(48, '\0');
    // Logical 5 takes physical 17; every other entry is 0.
    map[4] = 17;
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::writeBytes(image, "button_mapping", map));
    // The invert mask is cleared, so logical 5 is not inverted.
    QVERIFY(ImageFields::write(image, "button_inv_mask", 0));
    QVERIFY(rig.sim.model().applyImage(image));
    QVERIFY(rig.connect());
    QCOMPARE(rig.tile(5)->physicalButton(), 17u);

    int lit = 0, dark = 0;
    // These lambdas are connected after the tab's own connections, so they run after the tab has
    // handled the same signal. lit and dark therefore count only the signals for which the tile
    // already agrees.
    QObject::connect(&rig.data, &DataPacket::logicalButtonPressed, [&](int n) {
        if (n == 5 && rig.tile(5)->isLogicalPressed())
            ++lit;
    });
    QObject::connect(&rig.data, &DataPacket::logicalButtonReleased, [&](int n) {
        if (n == 5 && !rig.tile(5)->isLogicalPressed())
            ++dark;
    });
    // Waits up to 10 seconds to see at least one press and one release.
    QTRY_VERIFY_WITH_TIMEOUT(lit >= 1 && dark >= 1, 10000);
    // The tile agrees with the record at every step.
    QCOMPARE(rig.tile(5)->isLogicalPressed(), bool(rig.data.buttons_logical64() & (1u << 4)));
    QVERIFY(!rig.tile(6)->isLogicalPressed());
}

void TestButtonMappingTab::exportImportRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    ButtonMapping mapping;
    for (int i = 0; i < 48; ++i)
        mapping.map[i] = uint8_t((i * 53) % 256);
    rig.config.set_button_mapping(mapping);
    // Only bits 0 to 47 are set, matching the 48 tiles.
    rig.config.set_button_inv_mask(0x0000A5A5A5A5A5A5u);
    rig.config.set_button_tgl_mask(0x00005A5A5A5A5A5Au);
    const QVector<ButtonMapEntry> before = rig.tab->entries();
    const QString file = dir.filePath(QStringLiteral("grip.tavmap"));

    QString caption, suggestion;
    QStringList filters;
    // Records the dialog's title, filters and suggested file, then answers with "grip". The export
    // adds the extension, which is why the check below looks for grip.tavmap.
    answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        caption = fileDialog->windowTitle();
        filters = fileDialog->nameFilters();
        suggestion = fileDialog->selectedFiles().value(0);
        // Typed without the extension.
        chooseFile(fileDialog, dir.filePath(QStringLiteral("grip")));
        dialog->accept();
    });
    rig.find("b_export_mapping")->click();
    QCOMPARE(caption, QStringLiteral("Export button mapping"));
    QCOMPARE(filters, QStringList(QStringLiteral("Button map (*.tavmap)")));
    QCOMPARE(QFileInfo(suggestion).fileName(), QStringLiteral("button_map.tavmap"));
    QCOMPARE(rig.message(), QString());
    QVERIFY(QFileInfo::exists(file));
    // After export, the window remembers the folder of the file that was written.
    QCOMPARE(rig.window->exportPath(), QFileInfo(file).absolutePath());
    QVector<ButtonMapEntry> written;
    QVERIFY(readButtonMapFile(file, &written));
    QCOMPARE(written, before);

    // Change everything, then import the file back.
    rig.find("b_reset_mapping")->click();
    rig.config.set_button_inv_mask(0);
    // ~0 >> 16 sets bits 0 to 47, so every tile is toggled before the import.
    rig.config.set_button_tgl_mask(~uint64_t(0) >> 16);
    QString startDir;
    answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        caption = fileDialog->windowTitle();
        filters = fileDialog->nameFilters();
        // The import dialog must open in the folder remembered by the export.
        startDir = fileDialog->directory().absolutePath();
        chooseFile(fileDialog, file);
        dialog->accept();
    });
    rig.find("b_import_mapping")->click();
    QCOMPARE(caption, QStringLiteral("Import button mapping"));
    QCOMPARE(filters, QStringList(QStringLiteral("Button map (*.tavmap)")));
    QCOMPARE(startDir, QFileInfo(file).absolutePath());
    QCOMPARE(rig.message(), QString());
    QCOMPARE(rig.tab->entries(), before);
    QCOMPARE(rig.config.button_mapping(), mapping);
    QCOMPARE(rig.config.button_inv_mask(), uint64_t(0x0000A5A5A5A5A5A5u));
    QCOMPARE(rig.config.button_tgl_mask(), uint64_t(0x00005A5A5A5A5A5Au));
}

void TestButtonMappingTab::importCases_data()
{
    QTest::addColumn<QByteArray>("document");
    // Tile 5 afterwards (it starts as physical 5, not inverted, toggle on), tile 1's physical.
    QTest::addColumn<int>("physical");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("message"); // start of the status bar text; empty: none

    const QString failed = QStringLiteral("Failed to import mapping: ");
    // Each entry is [logical, physical, inverted, toggle]. In this row the import sets tile 5 to
    // physical 12, inverted on and toggle off.
    QTest::newRow("entry with flags")
        << QByteArray("[[5, 12, true, false]]") << 12 << true << false << 1 << "";
    // With the flags left out, tile 5 keeps its starting flags: not inverted, toggle on.
    QTest::newRow("flags left out") << QByteArray("[[5, 12]]") << 12 << false << true << 1 << "";
    // In an object, each value is read as one entry: tile 5 becomes 200 with both flags set, and
    // tile 1 becomes 9.
    QTest::newRow("object of entries") << QByteArray(R"({"x": [5, 200, true, true], "y": [1, 9]})")
                                       << 200 << true << true << 9 << "";
    // A null document imports nothing and still succeeds.
    QTest::newRow("null") << QByteArray("null") << 5 << false << true << 1 << "";
    QTest::newRow("hat code") << QByteArray("[[5, 191]]") << 191 << false << true << 1 << "";
    // In every failing row, entry 1 ([1, 3]) is valid, yet tile 1 stays at 1. A failed import
    // therefore leaves even its valid entries unapplied.
    QTest::newRow("numbers as flags") << QByteArray("[[1, 3], [5, 12, 1, 0]]") << 5 << false << true
                                      << 1 << failed + "entry 2: inverted is 1, not true or false";
    QTest::newRow("logical out of range") << QByteArray("[[1, 3], [49, 12]]") << 5 << false << true
                                          << 1 << failed + "entry 2: the logical button 49";
    // 256 does not fit in a map byte.
    QTest::newRow("physical out of range") << QByteArray("[[1, 3], [5, 256]]") << 5 << false << true
                                           << 1 << failed + "entry 2: the physical button 256";
    QTest::newRow("configuration file") << QByteArray(R"({"config": {"master_gain": 10}})") << 5
                                        << false << true << 1 << failed + "not a button map";
    QTest::newRow("not JSON") << QByteArray("[[5, 12],") << 5 << false << true << 1
                              << failed + "not a button map (not valid JSON";
}

void TestButtonMappingTab::importCases()
{
    QFETCH(QByteArray, document);
    QFETCH(int, physical);
    QFETCH(bool, inverted);
    QFETCH(bool, toggle);
    QFETCH(int, first);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("case.tavmap"));
    QVERIFY(writeText(file, document));
    Rig rig;
    rig.config.set_button_mapping(identity());
    // Turns on tile 5's toggle, giving the starting state that the data columns assume.
    QTest::mouseClick(rig.button(5, "cb_toggle"), Qt::LeftButton);
    const QVector<ButtonMapEntry> before = rig.tab->entries();

    // Calls the import directly with a path, so no file dialog is shown.
    const ConfigFileResult result = rig.tab->importMappingFrom(file);
    // The result converts to true exactly when the row expects no message.
    QCOMPARE(bool(result), message.isEmpty());
    if (message.isEmpty())
        QCOMPARE(rig.message(), QString());
    else
        QVERIFY2(rig.message().startsWith(message), qPrintable(rig.message()));
    QCOMPARE(rig.tile(5)->physicalButton(), unsigned(physical));
    QCOMPARE(rig.tile(5)->isInvert(), inverted);
    QCOMPARE(rig.tile(5)->isToggle(), toggle);
    QCOMPARE(rig.tile(1)->physicalButton(), unsigned(first));
    // The record follows the tiles.
    QCOMPARE(rig.config.button_mapping().map[4], uint8_t(physical));
    // 1u << 4 is tile 5's bit in both masks.
    QCOMPARE(bool(rig.config.button_inv_mask() & (1u << 4)), inverted);
    QCOMPARE(bool(rig.config.button_tgl_mask() & (1u << 4)), toggle);
    QCOMPARE(rig.config.button_mapping().map[0], uint8_t(first));
    // Tiles the file does not name are untouched.
    for (int n = 2; n <= 48; ++n) {
        if (n != 5)
            QCOMPARE(rig.tab->entries().at(n - 1), before.at(n - 1));
    }
}

void TestButtonMappingTab::failedExportIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    const ConfigFileResult result
        = rig.tab->exportMappingTo(dir.filePath(QStringLiteral("missing/map.tavmap")));
    QVERIFY(!result);
    QVERIFY2(rig.message().startsWith(QStringLiteral("Failed to export mapping: cannot write")),
        qPrintable(rig.message()));
    // The export creates no missing folder on its way.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestButtonMappingTab::cancelledDialogsChangeNothing()
{
    Rig rig;
    // A start folder that does not exist. Because it is still the same after each cancelled
    // dialog, a cancel does not record any folder.
    rig.window->setExportPath(QStringLiteral("/nonexistent-start"));
    const QVector<ButtonMapEntry> before = rig.tab->entries();
    for (const char *button : {"b_import_mapping", "b_export_mapping"}) {
        // Each click expects exactly one dialog and rejects it.
        answerer->expect([](QDialog *dialog) { dialog->reject(); });
        rig.find(button)->click();
        QCOMPARE(rig.message(), QString());
        QCOMPARE(rig.window->exportPath(), QStringLiteral("/nonexistent-start"));
    }
    QCOMPARE(rig.tab->entries(), before);
    QVERIFY(!rig.config.parametersModified());
}

void TestButtonMappingTab::modifiedTilesAreMarkedAndRevert()
{
    Rig rig;
    QVERIFY(rig.connect());
    ModifiedMarkers *markers = rig.markers();
    QUndoStack *stack = rig.window->findChild<ConfigSafety *>()->undoHistory()->stack();
    // The values the base sent; the tests that follow compare against them.
    const ButtonMapping base = rig.config.button_mapping();
    const uint64_t baseInverted = rig.config.button_inv_mask();
    markers->refresh();
    for (int n = 1; n <= 48; ++n)
        QVERIFY(!markers->isMarked(rig.tile(n)));
    QCOMPARE(rig.mappingTitle(), QStringLiteral("Button Mapping"));

    // Typed into tile 3, and tile 5's invert flag clicked: those two tiles are marked, and the
    // title counts two parameters (the map and the invert mask).
    const QString typed = base.map[2] == 17 ? QStringLiteral("18") : QStringLiteral("17");
    rig.field(3)->setFocus();
    QTRY_VERIFY(rig.field(3)->hasFocus());
    rig.field(3)->selectAll();
    QTest::keyClicks(rig.field(3), typed);
    QTest::mouseClick(rig.button(5, "cb_invert"), Qt::LeftButton);
    QCOMPARE(int(rig.config.button_mapping().map[2]), typed.toInt());
    markers->refresh();
    for (int n = 1; n <= 48; ++n) {
        QCOMPARE(markers->isMarked(rig.tile(n)), n == 3 || n == 5);
        QCOMPARE(rig.outline(n) != nullptr, n == 3 || n == 5);
    }
    QCOMPARE(rig.mappingTitle(), QStringLiteral("Button Mapping (2)"));
    // The undo stack's size is taken before the revert, so the revert can be shown to add exactly
    // one step.
    const int steps = stack->count();

    // The field's menu offers the base's value first and keeps its own entries.
    const QStringList offered = contextMenuRevertingFirst(rig.field(3));
    QCOMPARE(offered.value(0), QStringLiteral("Revert to the base's value"));
    // Exactly one Copy entry shows that the line edit's own menu entries are still offered.
    QVERIFY2(offered.filter(QStringLiteral("Copy")).size() == 1, qPrintable(offered.join("|")));
    QCOMPARE(rig.config.button_mapping(), base);
    QCOMPARE(rig.tile(3)->physicalButton(), unsigned(base.map[2]));
    markers->refresh();
    QVERIFY(!markers->isMarked(rig.tile(3)));
    QVERIFY(!rig.outline(3));
    QVERIFY(markers->isMarked(rig.tile(5)));
    QCOMPARE(rig.mappingTitle(), QStringLiteral("Button Mapping (1)"));
    // A user's edit: one undo step, which brings the edit back, marked.
    QCOMPARE(stack->count(), steps + 1);
    stack->undo();
    QCOMPARE(rig.field(3)->text(), typed);
    markers->refresh();
    QVERIFY(markers->isMarked(rig.tile(3)));
    stack->redo();
    QCOMPARE(rig.config.button_mapping(), base);

    // The flag's own button opens the same menu; an unmarked tile reverts nothing.
    QCOMPARE(contextMenuRevertingFirst(rig.button(5, "cb_invert")).value(0),
        QStringLiteral("Revert to the base's value"));
    QCOMPARE(rig.config.button_inv_mask(), baseInverted);
    QCOMPARE(rig.tile(5)->isInvert(), bool((baseInverted >> 4) & 1u));
    // Tile 9 was never edited, so revertControl reports that it reverted nothing.
    QVERIFY(!markers->revertControl(rig.tile(9)));
    markers->refresh();
    QVERIFY(!markers->isMarked(rig.tile(5)));
    QCOMPARE(rig.mappingTitle(), QStringLiteral("Button Mapping"));

    // Edited, then the base comes to hold the same entry: the value from the base unmarks it.
    const uint8_t physical = uint8_t(base.map[6] == 40 ? 41 : 40);
    rig.tile(7)->setPhysicalButton(physical);
    markers->refresh();
    QVERIFY(markers->isMarked(rig.tile(7)));
    QByteArray image = rig.sim.model().activeImage();
    QByteArray map = ImageFields::bytes(image, "button_mapping");
    map[6] = char(physical);
    QVERIFY(ImageFields::writeBytes(image, "button_mapping", map));
    QVERIFY(rig.sim.model().applyImage(image));
    // The click on button_revert brings a new configuration from the base; the counter shows when
    // it has arrived.
    const int received = rig.configsReceived;
    rig.find("button_revert")->click();
    QTRY_VERIFY(rig.configsReceived > received);
    // The record now matches the base's new entry, so tile 7 is no longer marked.
    QCOMPARE(rig.config.button_mapping().map[6], physical);
    markers->refresh();
    QVERIFY(!markers->isMarked(rig.tile(7)));
    QCOMPARE(rig.mappingTitle(), QStringLiteral("Button Mapping"));
}

void TestButtonMappingTab::buttonBindingFieldKeepsItsMenu()
{
    // The Settings tab's button binding fields are bound controls: the same marker and menu.
    Rig rig;
    QVERIFY(rig.connect());
    // This field is bound to alpha_scroll_axis_reset_button in the record, which is checked after
    // the revert.
    auto *field = rig.window->findChild<BtnBindLineEdit *>(QStringLiteral("line_scroll_reset"));
    QVERIFY(field);
    const unsigned base = field->value();
    // The new value always differs from the base's: 33, or 34 if the base holds 33.
    field->setText(QString::number(base == 33 ? 34 : 33));
    rig.markers()->refresh();
    QVERIFY(rig.markers()->isMarked(field));
    const QStringList offered = contextMenuRevertingFirst(field);
    QCOMPARE(offered.value(0), QStringLiteral("Revert to the base's value"));
    // The line edit's own Paste entry is still in the menu.
    QVERIFY2(offered.filter(QStringLiteral("Paste")).size() == 1, qPrintable(offered.join("|")));
    QCOMPARE(field->value(), base);
    QCOMPARE(unsigned(rig.config.alpha_scroll_axis_reset_button()), base);
    rig.markers()->refresh();
    QVERIFY(!rig.markers()->isMarked(field));
}

void TestButtonMappingTab::markerFollowsThePalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("highlight");
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(0x30, 0x8c, 0xc6);
    // In the dark row, window and highlight differ by 11+77+165 = 253, which leaves room for both
    // thresholds below.
    QTest::newRow("dark") << QColor(0x35, 0x35, 0x35) << QColor(0x2a, 0x82, 0xda);
}

void TestButtonMappingTab::markerFollowsThePalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, highlight);
    // The application palette is saved so it can be restored for later tests.
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Highlight, highlight);
    QApplication::setPalette(palette);
    {
        Rig rig;
        QVERIFY(rig.connect());
        // Flipping tile 12's toggle makes it differ from the base, so it is marked.
        rig.tile(12)->setToggle(!rig.tile(12)->isToggle());
        rig.markers()->refresh();
        QWidget *outline = rig.outline(12);
        QVERIFY(outline);
        // The frame just above the tile is drawn in the palette's highlight, which stands out
        // from the background of the tiles.
        const QImage picture = rig.tile(12)->parentWidget()->grab().toImage();
        // Reads one pixel below the frame's top edge at its horizontal centre. That pixel lies in
        // the 2-pixel band between the frame's edge and the tile.
        const QPoint edge(outline->geometry().center().x(), outline->geometry().top() + 1);
        // The grabbed image is in device pixels, so the point is scaled. For example, at a ratio
        // of 2, the point (50,9) reads pixel (100,18).
        const QColor drawn = picture.pixelColor(edge * picture.devicePixelRatio());
        // The drawn colour must be within 60 of the highlight and more than 150 from the window
        // colour. For the light row those two colours are 331 apart.
        QVERIFY2(colourDistance(drawn, highlight) < 60, qPrintable(drawn.name()));
        QVERIFY2(colourDistance(drawn, window) > 150, qPrintable(drawn.name()));
    }
    QApplication::setPalette(before);
}

// Creates the application and runs each test slot, with init and cleanup called around each one.
QTEST_MAIN(TestButtonMappingTab)
#include "tst_buttonmappingtab.moc"
