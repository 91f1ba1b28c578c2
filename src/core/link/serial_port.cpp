/*
 * Words the result of opening a port for the user, naming the port; a successful open gives an
 * empty text.
 */
#include "core/link/serial_port.h"

#include "core/common/format_text.h"

std::string PortOpenFailureText(PortOpenResult result, const std::string& name) {
    switch (result) {
        case PortOpenResult::Ok:
            return {};
        case PortOpenResult::NotFound:
            return FormatText("No such device: %s", name.c_str());
        case PortOpenResult::PermissionDenied:
            return FormatText(
                "Permission denied on %s: add your user to the 'dialout' group "
                "(sudo usermod -aG dialout $USER) and log in again",
                name.c_str());
        case PortOpenResult::Busy:
            return FormatText("%s is busy: another program has opened or locked it", name.c_str());
        case PortOpenResult::OtherError:
            // Falls to the general text below. Without a default label, a compiler can warn when a
            // new result is not handled here.
            break;
    }
    return FormatText("%s could not be opened as a serial port", name.c_str());
}
