#pragma once
// Connecting to a recorder, identifying it, checking and acknowledging what it sends, dispatching
// received frames, disconnecting, and the recorder's requests by name.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/common/progress.h"
#include "core/link/messages.h"
#include "core/link/recorder_events.h"
#include "core/link/serial_port.h"
#include "core/link/uart_connection.h"

// The six rates offered; any other baud text leaves the port's settings as they are.
inline constexpr std::array<std::string_view, 6> BAUD_RATE_TEXTS = {
    "9600", "19200", "38400", "57600", "115200", "256000"};
inline constexpr std::string_view DEFAULT_BAUD_RATE_TEXT = "115200";

inline constexpr std::uint32_t CONNECT_RETRY_PAUSE_MS = 500;
inline constexpr std::uint32_t DEVICE_INFO_PAUSE_MS = 100;
inline constexpr std::uint32_t FACTORY_RESET_PAUSE_MS = 2000;
inline constexpr std::size_t DATA_ARRIVED_READ_SIZE = 2048;

// Receives the FILE_LIST and GET_FILE frames that passed the serial check (the flight transfer,
// which asks for them itself). It writes their debug lines and sends their ACK itself, as the
// steps of those answers order them.
class TransferHandler {
public:
    virtual ~TransferHandler() = default;
    virtual void HandleFileList(const sMessage& message) = 0;
    virtual void HandleGetFile(const sMessage& message) = 0;
    // The connection ended while a list or a file may have been coming in.
    virtual void ConnectionClosed() = 0;
};

class ConnectionController {
public:
    ConnectionController(CUartConnection& link, SerialPortControl& port,
                         ProgressListener& progress, RecorderEvents& events);

    // Connect command: true when the recorder answered.
    bool Connect(const std::string& portName, const std::string& baudText);
    // DISCONNECT to a connected recorder, then the port closed.
    void Disconnect();
    // The port's device went away: Disconnect without a word to the recorder, which is gone.
    void ConnectionLost();

    // Data-arrived: reads what came, dispatches at most one frame. Returns true while the ring
    // still holds a frame, so the caller posts itself another notification for it.
    bool OnDataArrived();
    void Dispatch(const sMessage& message);

    // Requests sent without waiting; the answer arrives as frames through OnDataArrived and is
    // reported as a recorder event.
    void RequestDeviceInfo();
    void RequestSettings();
    // Declaration 'A' or 'B'; any other letter asks for nothing. The answer is a record only
    // when both its parts arrive after this request; a part of an earlier answer never counts.
    void RequestDeclaration(char letter);
    // The settings record / a declaration (letter 'A' or 'B') sent and acknowledged piece by
    // piece; the link's result (1 sent, else a failure; 0 for another letter).
    int SendSettings(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record);
    int SendDeclaration(char letter, std::span<const std::uint8_t, DECLARATION_SIZE> record);
    // The factory reset in two steps, FACTORY_RESET_PAUSE_MS apart, so that a window keeps
    // painting while it waits: send FACTORY_RESET; then disconnect, reported as
    // DisconnectCause::FactoryReset.
    void SendFactoryReset();
    void FinishFactoryReset();

    void SendAck();

    void SetTransferHandler(TransferHandler* handler) { transferHandler_ = handler; }

    bool IsConnected() const { return connected_; }
    bool IsPortOpen() const { return portOpen_; }
    // The serial number text of the last device information (empty before the first).
    const std::string& DeviceSerialText() const { return deviceSerialText_; }

    CUartConnection& Link() { return link_; }

private:
    // The name as chosen, then under /dev/; when neither opens, `reason` says why.
    bool OpenPort(const std::string& portName, std::string& reason);
    // The end of a connection once the recorder has been told or is gone: the port closed.
    void CloseConnection();
    void Disconnect(DisconnectCause cause);
    // The connection pane names the recorder; the last operation's pane is cleared.
    void ShowNewConnection(const std::string& text);
    // Asks for the record or list `id` names.
    void Request(std::uint8_t id);
    // Drops what a previous connection left half received or not yet dispatched.
    void ForgetReceivedBytes();
    void HandleDeviceInfo(const sMessage& message);
    void HandleDeviceConfig(const sMessage& message);
    void HandleDeclaration(const sMessage& message, char letter);

    CUartConnection& link_;
    SerialPortControl& port_;
    ProgressListener& progress_;
    RecorderEvents& events_;
    TransferHandler* transferHandler_ = nullptr;

    bool connected_ = false;
    bool portOpen_ = false;
    std::string deviceSerialText_;
    // A declaration answer coming in: part 0 is held until part 1 of the same answer arrives.
    struct DeclarationAssembly {
        std::array<std::uint8_t, DECLARATION_SIZE> record{};
        bool firstPartHeld = false;
    };
    DeclarationAssembly& Assembly(char letter) {
        return letter == 'A' ? declarationA_ : declarationB_;
    }
    DeclarationAssembly declarationA_;
    DeclarationAssembly declarationB_;
};
