#pragma once
// What the connection controller tells the program that shows it (the main window or `vtm`).

#include <cstdint>
#include <span>
#include <string>

#include "link/messages.h"

enum StatusPane : int {
    PANE_CONNECTION = 0,
    PANE_LAST_OPERATION = 1,
};

class ConnectionListener {
public:
    virtual ~ConnectionListener() = default;

    virtual void ShowStatus(StatusPane pane, const std::string& text) = 0;
    // A trace line for the debug list (shown only in debug mode).
    virtual void AddDebugLine(const std::string& line) = 0;
    // Bring the debug list's last line into view.
    virtual void SelectLastDebugLine() {}
    virtual void ShowMessageBox(const std::string& text) = 0;
    // A failure box: the program's `text` and, beneath it, the `reason` behind it.
    virtual void ShowFailureBox(const std::string& text, const std::string& reason) = 0;
    virtual void Beep() = 0;

    // Menu, toolbar and combos of the connected / disconnected states. `wasConnected` tells
    // whether the Disconnect button is to be disabled too.
    virtual void EnterConnectedState() = 0;
    virtual void EnterDisconnectedState(bool wasConnected) = 0;

    // The status page: a record to show, or null for its not-connected form.
    virtual void ShowDeviceInfo(const sDeviceInfo* info) = 0;
    virtual void SwitchToStatusPage() = 0;

    // Records received from the recorder (the first DEVICE_CONFIG_SIZE / DECLARATION_SIZE bytes).
    virtual void DeviceConfigReceived(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) = 0;
    virtual void DeclarationReceived(char letter,
                                     std::span<const std::uint8_t, DECLARATION_SIZE> record) = 0;

    // Disconnect empties the flights list.
    virtual void ClearFlightList() = 0;

    // After a factory reset the program ends.
    virtual void CloseApplication() = 0;
};
