/*
 * Wraps hidapi. Enumeration results are copied into HidDeviceInfo values, and enumerateBases()
 * keeps those that name a base. HidDevice owns one opened handle and remembers the enumeration
 * data it was opened with, which it uses for description() and for comparisons by its users.
 */
#include "hiddevice.h"
#include "loopbackreport.h"

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>

static QString fromWide(const wchar_t *text)
{
    // Null wide strings become empty QStrings.
    return text ? QString::fromWCharArray(text) : QString();
}

HidDeviceInfo HidDeviceInfo::fromHidapi(const hid_device_info &info)
{
    HidDeviceInfo d;
    d.path = info.path ? QString::fromUtf8(info.path) : QString();
    d.vendorId = info.vendor_id;
    d.productId = info.product_id;
    d.serialNumber = fromWide(info.serial_number);
    d.releaseNumber = info.release_number;
    d.manufacturer = fromWide(info.manufacturer_string);
    d.product = fromWide(info.product_string);
    d.interfaceNumber = info.interface_number;
    d.usagePage = info.usage_page;
    d.usage = info.usage;
    return d;
}

QVector<HidDeviceInfo> enumerateBases()
{
    QVector<HidDeviceInfo> bases;
    // Vendor and product 0 ask hidapi for every HID device. The list is filtered here and freed
    // with hid_free_enumeration once the copies are made.
    hid_device_info *list = hid_enumerate(0, 0);
    for (const hid_device_info *it = list; it; it = it->next) {
        HidDeviceInfo info = HidDeviceInfo::fromHidapi(*it);
        // Entries without a path are dropped because open() needs the path.
        if (isBaseProduct(info.product) && !info.path.isEmpty())
            bases.append(info);
    }
    hid_free_enumeration(list);
    return bases;
}

HidDevice::~HidDevice()
{
    close();
}

bool HidDevice::open(const HidDeviceInfo &info)
{
    close();
    // Stored before opening, so info() names the attempted device even when opening fails.
    m_info = info;
    // errno is cleared before the call and read right after it, so a failure that sets no errno
    // gets the generic message rather than a stale error.
    errno = 0;
    m_handle = hid_open_path(info.path.toUtf8().constData());
    const int error = errno;
    m_lastError.clear();
    if (!m_handle)
        m_lastError = error ? QString::fromLocal8Bit(std::strerror(error))
                            : QStringLiteral("not a HID device that can be opened");
    return m_handle != nullptr;
}

void HidDevice::close()
{
    if (m_handle) {
        hid_close(m_handle);
        m_handle = nullptr;
    }
}

bool HidDevice::write(const uint8_t *data, size_t size)
{
    if (!m_handle)
        return false;
    // hid_write returns -1 on failure and the number of bytes written otherwise.
    return hid_write(m_handle, data, size) >= 0;
}

QString HidDevice::description() const
{
    return describeHidDevice(m_info, isOpen());
}

QString describeHidDevice(const HidDeviceInfo &info, bool opened)
{
    QString text = QStringLiteral("HidDevice\n");
    text += QStringLiteral("opened: %1\n").arg(opened ? "true" : "false");
    text += QStringLiteral("Path: %1\n").arg(info.path);
    text += QStringLiteral("Vendor ID: %1\n").arg(info.vendorId);
    text += QStringLiteral("Product ID: %1\n").arg(info.productId);
    text += QStringLiteral("Serial Number: %1\n").arg(info.serialNumber);
    text += QStringLiteral("Manufacturer: %1\n").arg(info.manufacturer);
    text += QStringLiteral("Product: %1\n").arg(info.product);
    text += QStringLiteral("Release Number: %1\n").arg(info.releaseNumber);
    text += QStringLiteral("Interface Number: %1\n").arg(info.interfaceNumber);
    text += QStringLiteral("Usage (page): %1 (%2)").arg(info.usage).arg(info.usagePage);
    return text;
}
