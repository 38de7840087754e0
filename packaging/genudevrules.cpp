// Build-time generator of 70-tavik-base.rules. It reads the identifiers from the headers the
// programs themselves are built with: the wire header (the serial port's and the USB device's
// ranges) and the loopback tool's product name test.

#include "udevrules.h"

#include "loopbackreport.h"
#include "wireformat.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Copies the package's postinst template with @TAVIK_VENDOR_ID@ replaced by the vendor
// identifier as udev and sysfs spell it (four lower-case hex digits).
bool writePostinst(const char *templatePath, const char *outputPath, unsigned vendorId)
{
    std::ifstream in(templatePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
        return false;
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04x", vendorId & 0xFFFFu);
    std::string script = text.str();
    const std::string key = "@TAVIK_VENDOR_ID@";
    for (std::size_t at = script.find(key); at != std::string::npos; at = script.find(key, at))
        script.replace(at, key.size(), vendor);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    return bool(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT [POSTINST-TEMPLATE POSTINST]\n", argv[0]);
        return 2;
    }
    if (argc == 4 && !writePostinst(argv[2], argv[3], wire::kVendorId)) {
        std::fprintf(stderr, "cannot write %s from %s\n", argv[3], argv[2]);
        return 1;
    }
    udevrules::Identifiers ids;
    ids.vendorId = wire::kVendorId;
    ids.serialProductFirst = wire::kSerialProductFirst;
    ids.serialProductLast = wire::kSerialProductLast;
    ids.usbProductFirst = wire::kUsbProductFirst;
    ids.usbProductLast = wire::kUsbProductLast;
    ids.hidProductPrefix = kBaseProductPrefix;
    try {
        const std::string text = udevrules::rulesText(ids);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
