#pragma once
// What the recorder did, as the connection controller sees it (the flight list and files are
// the flight transfer's TransferEvents). Each
// program decides what an event means for it (a window enables its sheet, `vtm` keeps a record).

#include <cstdint>
#include <span>
#include <string>

#include "core/link/messages.h"

enum class DisconnectCause {
    Requested,     // Disconnect, or the program closing
    PortLost,      // the port's device went away
    FactoryReset,  // the recorder was reset; the program ends
};

class RecorderEvents {
public:
    virtual ~RecorderEvents() = default;

    // The recorder answered CONNECT with its serial number.
    virtual void Connected(std::uint16_t /*serialNumber*/) {}
    // Connect reached no recorder: the pilot's text and the reason beneath it (may be empty).
    virtual void ConnectFailed(const std::string& /*text*/, const std::string& /*reason*/) {}
    // The connection is over and its port closed.
    virtual void Disconnected(DisconnectCause /*cause*/) {}

    // Records the recorder sent, whole.
    virtual void DeviceInfoReceived(const sDeviceInfo& /*info*/) {}
    virtual void SettingsReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> /*record*/) {}
    virtual void DeclarationReceived(char /*letter*/,
                                     std::span<const std::uint8_t, DECLARATION_SIZE> /*record*/) {}
    // A declaration answer ended without all its parts (one was spoilt on the line): there is
    // no record, and no part of it is paired with a part of another answer.
    virtual void DeclarationIncomplete(char /*letter*/) {}
};
