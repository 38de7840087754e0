#pragma once
// One configurator per user owns the base: a second start hands its request to the running
// one over a local socket and ends. The window and the tray are one process, so they never
// fight over the link.

#include <QObject>
#include <QString>

class QLocalServer;

class InstanceLink : public QObject
{
    Q_OBJECT

public:
    // What a second start asks of the running one.
    static constexpr const char *kOpenWindow = "open";
    static constexpr const char *kTray = "tray";

    // name: the socket's name; empty for defaultName().
    explicit InstanceLink(const QString &name = QString(), QObject *parent = nullptr);
    ~InstanceLink() override;

    // Per user and per data folder, so that a test with its own XDG_DATA_HOME runs apart.
    static QString defaultName();
    QString name() const { return m_name; }

    // Sends request to a running instance; true when it took it (then this start ends).
    bool handOver(const QString &request, int timeoutMs = 2000) const;
    // Becomes the running instance. False when the socket cannot be made (the program then
    // runs on its own).
    bool listen();

Q_SIGNALS:
    void requested(const QString &request);

private:
    void onNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
