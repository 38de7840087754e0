// Where a change came from, and what BaseState answers, judged by comparing values: edits raise
// "unsent", undoing an edit clears it, a reported active configuration clears it once, a stored
// configuration or a file that differs from what the base runs raises it once; which parameters
// differ; applied but not stored; edits replaced by the first configuration after the link came
// back, and put back on request.

#include "basestate.h"
#include "configfile.h"
#include "configimage.h"
#include "configparameters.h"
#include "deviceconfig.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

// An image with several fields changed from the record's initial values.
QByteArray changedImage(DeviceConfig &scratch)
{
    scratch.set_master_gain(40);
    scratch.set_swap_xy(1);
    scratch.set_grip_type(6);
    scratch.set_usb_pid(0x2052);
    scratch.set_hires_mode_enable(1);
    scratch.set_config_name(DeviceName::fromString(QStringLiteral("Evening")));
    return buildConfigImage(scratch);
}

void receive(DeviceConfig &config, const QByteArray &image, BaseConfig::ChangeOrigin origin)
{
    const BaseConfig::OriginScope scope(config, origin);
    QCOMPARE(applyConfigImage(config, image), ImageCheck::Ok);
}

} // namespace

class TestBaseState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerConfigMetaTypes(); }

    void changesCarryTheirOrigin();
    void editAndUndoByValue();
    void activeImageJudgedOnce_data();
    void activeImageJudgedOnce();
    void storedImageThatDiffersIsUnsent();
    void importedFileJudgedOnce();
    void markSentClears();
    void differingParametersFollowEveryChange();
    void appliedNotStored();
    void editsReplacedAfterTheLinkCameBack_data();
    void editsReplacedAfterTheLinkCameBack();
    void nameDecodesLatin1WhenNotUtf8();
};

void TestBaseState::changesCarryTheirOrigin()
{
    DeviceConfig config;
    QSignalSpy changed(&config, &BaseConfig::parameterChanged);
    QSignalSpy finished(&config, &BaseConfig::changesFinished);
    config.set_master_gain(5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), findConfigParameter("master_gain")->index);
    QCOMPARE(changed.at(0).at(1).value<BaseConfig::ChangeOrigin>(), BaseConfig::ChangeOrigin::User);
    QCOMPARE(finished.count(), 0);

    DeviceConfig scratch;
    const QByteArray image = changedImage(scratch);
    changed.clear();
    {
        const BaseConfig::OriginScope scope(config, BaseConfig::ChangeOrigin::ActiveConfig);
        QVERIFY(config.isInBatch());
        QCOMPARE(applyConfigImage(config, image), ImageCheck::Ok);
        // Nested scopes keep the outer origin.
        const BaseConfig::OriginScope inner(config, BaseConfig::ChangeOrigin::File);
        config.set_swap_xy(0);
    }
    QVERIFY(!config.isInBatch());
    QCOMPARE(config.changeOrigin(), BaseConfig::ChangeOrigin::User);
    QVERIFY(changed.count() >= 6);
    for (const QList<QVariant> &args : qAsConst(changed))
        QCOMPARE(
            args.at(1).value<BaseConfig::ChangeOrigin>(), BaseConfig::ChangeOrigin::ActiveConfig);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<BaseConfig::ChangeOrigin>(),
        BaseConfig::ChangeOrigin::ActiveConfig);
    QCOMPARE(finished.at(0).at(1).toInt(), changed.count());
}

void TestBaseState::editAndUndoByValue()
{
    DeviceConfig config;
    BaseState unsent(&config);
    QSignalSpy spy(&unsent, &BaseState::unsentChangesChanged);
    QVERIFY(!unsent.hasUnsentChanges());
    config.set_hires_mode_scale(127);
    QVERIFY(unsent.hasUnsentChanges());
    config.set_frictionP(3);
    config.set_hires_mode_scale(0);
    QVERIFY(unsent.hasUnsentChanges());
    config.set_frictionP(0);
    // Back at the values the base has: nothing to send.
    QVERIFY(!unsent.hasUnsentChanges());
    QCOMPARE(spy.count(), 2);
}

void TestBaseState::activeImageJudgedOnce_data()
{
    QTest::addColumn<bool>("editedBefore");
    QTest::newRow("clean record") << false;
    QTest::newRow("edited record") << true;
}

void TestBaseState::activeImageJudgedOnce()
{
    QFETCH(bool, editedBefore);
    DeviceConfig config;
    BaseState unsent(&config);
    if (editedBefore)
        config.set_max_drive_current(9);
    QCOMPARE(unsent.hasUnsentChanges(), editedBefore);
    QSignalSpy spy(&unsent, &BaseState::unsentChangesChanged);

    DeviceConfig scratch;
    const QByteArray image = changedImage(scratch);
    {
        const BaseConfig::OriginScope scope(config, BaseConfig::ChangeOrigin::ActiveConfig);
        QCOMPARE(applyConfigImage(config, image), ImageCheck::Ok);
    }
    // The base runs what the record now holds; the state moved at most once (from raised to
    // clear), never once per parameter.
    QVERIFY(!unsent.hasUnsentChanges());
    QCOMPARE(spy.count(), editedBefore ? 1 : 0);

    // The same image again: no change, no signal.
    {
        const BaseConfig::OriginScope scope(config, BaseConfig::ChangeOrigin::ActiveConfig);
        QCOMPARE(applyConfigImage(config, image), ImageCheck::Ok);
    }
    QCOMPARE(spy.count(), editedBefore ? 1 : 0);
}

void TestBaseState::storedImageThatDiffersIsUnsent()
{
    DeviceConfig config;
    BaseState unsent(&config);
    QSignalSpy spy(&unsent, &BaseState::unsentChangesChanged);
    DeviceConfig scratch;
    const QByteArray stored = changedImage(scratch);
    {
        const BaseConfig::OriginScope scope(config, BaseConfig::ChangeOrigin::StoredConfig);
        QCOMPARE(applyConfigImage(config, stored), ImageCheck::Ok);
    }
    // The window shows the stored values while the base runs others.
    QVERIFY(unsent.hasUnsentChanges());
    QCOMPARE(spy.count(), 1);
}

void TestBaseState::importedFileJudgedOnce()
{
    DeviceConfig config;
    BaseState unsent(&config);
    QSignalSpy spy(&unsent, &BaseState::unsentChangesChanged);
    QSignalSpy finished(&config, &BaseConfig::changesFinished);
    const QByteArray file = R"({"config": {"master_gain": 12, "swap_xy": 1, "frictionI": 300}})";
    QVERIFY(importConfigData(config, file));
    QVERIFY(unsent.hasUnsentChanges());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(
        finished.at(0).at(0).value<BaseConfig::ChangeOrigin>(), BaseConfig::ChangeOrigin::File);
    QCOMPARE(finished.at(0).at(1).toInt(), 3);
}

void TestBaseState::markSentClears()
{
    DeviceConfig config;
    BaseState unsent(&config);
    config.set_trim_rate(40);
    QVERIFY(unsent.hasUnsentChanges());
    unsent.markSent();
    QVERIFY(!unsent.hasUnsentChanges());
    // The new reference is what was sent: going back to the old value is a change now.
    config.set_trim_rate(0);
    QVERIFY(unsent.hasUnsentChanges());
}

void TestBaseState::differingParametersFollowEveryChange()
{
    DeviceConfig config;
    BaseState state(&config);
    DeviceConfig scratch;
    const QByteArray image = changedImage(scratch);
    receive(config, image, BaseConfig::ChangeOrigin::ActiveConfig);
    QVERIFY(state.hasActive());
    QVERIFY(state.differingParameters().isEmpty());

    const int gain = findConfigParameter("master_gain")->index;
    const int trim = findConfigParameter("trim_rate")->index;
    QSignalSpy changed(&state, &BaseState::changed);
    config.set_master_gain(41);
    config.set_trim_rate(config.trim_rate() + 1);
    QCOMPARE(
        state.differingParameters(), (QVector<int> {std::min(gain, trim), std::max(gain, trim)}));
    QVERIFY(state.differs(gain));
    QCOMPARE(state.active().json(gain), QByteArray("40"));
    QCOMPARE(changed.count(), 2);

    // Back to the base's value by hand: no longer differs.
    config.set_master_gain(40);
    QCOMPARE(state.differingParameters(), QVector<int> {trim});

    // A file is one batch: one signal however many values it brings.
    changed.clear();
    QVERIFY(importConfigData(config, R"({"config": {"master_gain": 12, "swap_xy": 0}})"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(state.differingParameters().size(), 3);
    QVERIFY(!state.differs(-1));
    QVERIFY(!state.differs(kConfigParameterCount));
}

void TestBaseState::appliedNotStored()
{
    DeviceConfig config;
    BaseState state(&config);
    QSignalSpy spy(&state, &BaseState::appliedNotStoredChanged);
    DeviceConfig scratch;
    receive(config, changedImage(scratch), BaseConfig::ChangeOrigin::ActiveConfig);
    QVERIFY(!state.isAppliedNotStored());

    config.set_master_gain(55);
    state.markSent();
    QVERIFY(state.isAppliedNotStored());
    QVERIFY(!state.hasUnsentChanges());
    // Edits after the Apply change nothing about what the base runs.
    config.set_master_gain(56);
    QVERIFY(state.isAppliedNotStored());

    state.markSent();
    state.markStored();
    QVERIFY(!state.isAppliedNotStored());
    QVERIFY(state.hasStored());
    QCOMPARE(state.stored().json(findConfigParameter("master_gain")->index), QByteArray("56"));
    QCOMPARE(spy.count(), 2);

    // Applying something else, then reading the stored configuration back that equals what the
    // base runs again: nothing is lost at the next power cycle.
    config.set_master_gain(57);
    state.markSent();
    QVERIFY(state.isAppliedNotStored());
    config.set_master_gain(56);
    state.markSent();
    QVERIFY(!state.isAppliedNotStored());

    // The base reports values of its own (another program changed them): not ours.
    DeviceConfig other;
    other.set_master_gain(3);
    receive(config, buildConfigImage(other), BaseConfig::ChangeOrigin::ActiveConfig);
    QVERIFY(!state.isAppliedNotStored());
}

void TestBaseState::editsReplacedAfterTheLinkCameBack_data()
{
    QTest::addColumn<bool>("linkLost");
    QTest::addColumn<bool>("edited");
    QTest::newRow("re-plugged with edits") << true << true;
    QTest::newRow("re-plugged without edits") << true << false;
    QTest::newRow("read back while connected") << false << true;
}

void TestBaseState::editsReplacedAfterTheLinkCameBack()
{
    QFETCH(bool, linkLost);
    QFETCH(bool, edited);
    DeviceConfig config;
    BaseState state(&config);
    DeviceConfig scratch;
    const QByteArray image = changedImage(scratch);
    receive(config, image, BaseConfig::ChangeOrigin::ActiveConfig);
    // The first configuration of all replaces nothing.
    QVERIFY(state.displacedEdits().isEmpty());

    if (edited) {
        config.set_master_gain(77);
        config.set_config_name(DeviceName::fromString(QStringLiteral("Mine")));
    }
    if (linkLost)
        state.markLinkLost();
    QSignalSpy displaced(&state, &BaseState::editsDisplaced);
    receive(config, image, BaseConfig::ChangeOrigin::ActiveConfig);
    QCOMPARE(config.master_gain(), 40);
    QVERIFY(!state.hasUnsentChanges());
    if (!(linkLost && edited)) {
        QCOMPARE(displaced.count(), 0);
        QVERIFY(state.displacedEdits().isEmpty());
        return;
    }
    QCOMPARE(displaced.count(), 1);
    QCOMPARE(displaced.at(0).at(0).toInt(), 2);

    // Kept: the edits are back, as one change, and differ from what the base sent.
    QSignalSpy finished(&config, &BaseConfig::changesFinished);
    QCOMPARE(state.restoreDisplacedEdits(), 2);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(
        finished.at(0).at(0).value<BaseConfig::ChangeOrigin>(), BaseConfig::ChangeOrigin::User);
    QCOMPARE(config.master_gain(), 77);
    QCOMPARE(config.config_name().toString(), QStringLiteral("Mine"));
    QCOMPARE(state.differingParameters().size(), 2);
    QCOMPARE(state.active().json(findConfigParameter("master_gain")->index), QByteArray("40"));
    QVERIFY(state.displacedEdits().isEmpty());
    QCOMPARE(state.restoreDisplacedEdits(), 0);
}

void TestBaseState::nameDecodesLatin1WhenNotUtf8()
{
    DeviceName latin1;
    const char bytes[] = "Caf\xe9 r\xf6hre";
    std::memcpy(latin1.text, bytes, sizeof bytes - 1);
    QVERIFY(!latin1.isUtf8());
    QCOMPARE(latin1.toString(), QString::fromLatin1(bytes));

    const DeviceName utf8 = DeviceName::fromString(QStringLiteral("Caf\u00e9"));
    QVERIFY(utf8.isUtf8());
    QCOMPARE(utf8.toString(), QStringLiteral("Caf\u00e9"));
    QCOMPARE(utf8.bytes(), QByteArray("Caf\xc3\xa9"));

    // Typed names are cut at 20 bytes, never inside a character.
    const DeviceName cut = DeviceName::fromString(QString(11, QChar(0x00e9)));
    QCOMPARE(cut.length(), 20);
    QCOMPARE(cut.toString(), QString(10, QChar(0x00e9)));

    // Overlong forms and lone continuation bytes are not UTF-8.
    DeviceName overlong;
    std::memcpy(overlong.text, "\xc0\xafx", 3);
    QVERIFY(!overlong.isUtf8());
    DeviceName lone;
    std::memcpy(lone.text, "a\x80", 2);
    QVERIFY(!lone.isUtf8());
}

QTEST_GUILESS_MAIN(TestBaseState)
#include "tst_basestate.moc"
