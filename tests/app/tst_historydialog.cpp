// The History dialog over a real backups folder: the backups come first and stay in view however
// many other files the folder holds; those are counted in a collapsed note that opens to one
// line per file.

#include "backupstore.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "historydialog.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Checks that HistoryDialog lists three backups written for one serial, newest first, while a
// data-driven number of empty stray files sits in the same folder. The strays appear only as a
// count on a tool button that starts collapsed. Clicking it shows a text box with one line per
// stray and turns the arrow down; clicking again hides the box. After each step every backup row
// must still lie inside the list's viewport. kStart fixes the first backup's time so the text of
// the newest row can be predicted.
const QDateTime kStart(QDate(2026, 12, 11), QTime(14, 15, 0));

// Snapshots differ only in master gain, so the three backups written below have different
// contents.
ConfigSnapshot snapshotWithGain(int gain)
{
    DeviceConfig config;
    config.set_master_gain(uint8_t(gain));
    return ConfigSnapshot::fromConfig(config);
}

// True only when the row's rectangle is valid and lies wholly within the viewport's height; a row
// scrolled partly above or below counts as hidden, and width is not checked.
bool rowShown(QTreeWidget *list, int row)
{
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    return rect.isValid() && rect.top() >= 0 && rect.bottom() < list->viewport()->height();
}

} // namespace

class TestHistoryDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void skippedFilesAreACollapsedNote_data();
    void skippedFilesAreACollapsedNote();
};

void TestHistoryDialog::initTestCase()
{
    registerConfigMetaTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("tavik.config=false"));
}

void TestHistoryDialog::skippedFilesAreACollapsedNote_data()
{
    QTest::addColumn<int>("strays");
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("one") << 1 << "1 file in the folder is not a backup and was skipped";
    QTest::newRow("thousands") << 3000
                               << "3000 files in the folder are not backups and were skipped";
}

void TestHistoryDialog::skippedFilesAreACollapsedNote()
{
    QFETCH(int, strays);
    QFETCH(QString, note);
    QTemporaryDir dir;
    BackupStore store(dir.path());
    const QString serial = QStringLiteral("TVK-1");
    // Backups at kStart, kStart + 60 s and kStart + 120 s; the last one is the newest and must
    // head the list.
    for (int i = 0; i < 3; ++i)
        QVERIFY(store.write(snapshotWithGain(10 + i), serial, kStart.addSecs(60 * i)));
    // Each stray only needs to exist, so the empty file is closed when f leaves the loop body;
    // names run stray-0.txt, stray-1.txt and so on.
    for (int i = 0; i < strays; ++i) {
        QFile f(store.folder(serial) + QStringLiteral("/stray-%1.txt").arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    DeviceConfig config;
    HistoryDialog dialog(&store, serial, &config);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("history_list"));
    auto *toggle = dialog.findChild<QToolButton *>(QStringLiteral("history_skipped_note"));
    auto *lines = dialog.findChild<QPlainTextEdit *>(QStringLiteral("history_problems"));
    QVERIFY(list && toggle && lines);
    QCOMPARE(dialog.backupCount(), 3);
    QCOMPARE(dialog.skippedCount(), strays);
    // Newest first, in local time.
    QCOMPARE(list->topLevelItem(0)->text(0),
        kStart.addSecs(120).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The note shows only when something was skipped; the problem lines start hidden in every
    // case.
    QCOMPARE(toggle->isVisible(), strays > 0);
    QVERIFY(!lines->isVisible());
    for (int row = 0; row < 3; ++row)
        QVERIFY(rowShown(list, row));
    // With no strays there is no note text to check and nothing to expand.
    if (strays == 0)
        return;
    QCOMPARE(toggle->text(), note);

    toggle->click();
    QVERIFY(lines->isVisible());
    // One block per stray: 3000 files must give 3000 lines.
    QCOMPARE(lines->document()->blockCount(), strays);
    QVERIFY(lines->toPlainText().contains(QStringLiteral("stray-0.txt is not a backup; skipped")));
    QCOMPARE(toggle->arrowType(), Qt::DownArrow);
    // A zero wait lets queued layout events run, so the row rectangles reflect the opened text box
    // before they are checked again.
    QTest::qWait(0);
    for (int row = 0; row < 3; ++row)
        QVERIFY(rowShown(list, row));

    toggle->click();
    QVERIFY(!lines->isVisible());
    QCOMPARE(toggle->arrowType(), Qt::RightArrow);
}

QTEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
