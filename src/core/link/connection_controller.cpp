#include "core/link/connection_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/common/format_text.h"

namespace {

constexpr const char* TEXT_SELECT_PORT = "Select COM port !";
constexpr const char* TEXT_OPENING = "Openning comm port [%s / %s ] ...";
constexpr const char* TEXT_OPEN_ERROR = "ERROR openning COM port [%s / %s] ...";
constexpr const char* TEXT_NOT_RESPONDING = "Flight Recorder not responding !!!";
constexpr const char* TEXT_CONNECTED = "Flight Recorder connected : serial number %s";
constexpr const char* TEXT_IDENTIFIED = "Flight Recorder connected : Serial number: %s";
constexpr const char* TEXT_DISCONNECTED = "Disconnected...";
constexpr const char* TEXT_PORT_LOST_LINE =
    "Serial port lost: device removed or its other end closed";
constexpr const char* TEXT_PORT_LOST = "Connection lost: the recorder's port has gone (unplugged?)";
constexpr const char* TEXT_BYTES_ARRIVED = "Bytes arrived %d";
constexpr const char* TEXT_BYTES_ARRIVED_LINE = "Bytes arrived %d\n";
constexpr const char* TEXT_MESSAGE_RECEIVED = "Message rec: ID=%d p1=%d p2=%d size=%d\n";
constexpr const char* TEXT_REJECTED =
    "Recv message %d rejected !!! Wrong serial num %d msg->sn=%d\n";
constexpr const char* TEXT_DEVICE_INFO = "Recv message GET_DEVICE_INFO";
constexpr const char* TEXT_DEVICE_CONFIG =
    "Recv message GET_DEVICE_CONFIG payloadSize=%d sizeof(VtmConfig)=%d";
constexpr const char* TEXT_SETTINGS_RECEIVED = "FR settings received.";
constexpr const char* TEXT_DECL_A = "Recv message GET_DECL_A p1=%d p2=%d p3=%d";
constexpr const char* TEXT_DECL_B = "Recv message GET_DECL_B p1=%d p2=%d p3=%d";
constexpr const char* TEXT_DECL_A_RECEIVED = "Declaration of Task A received from FR ";
constexpr const char* TEXT_DECL_B_RECEIVED = "Declaration of Task B received from FR";
constexpr const char* TEXT_DECL_A_INCOMPLETE =
    "Declaration of Task A incomplete: a part was lost on the line";
constexpr const char* TEXT_DECL_B_INCOMPLETE =
    "Declaration of Task B incomplete: a part was lost on the line";
constexpr const char* TEXT_SETTINGS_UPLOADED = "Settings uploaded to FR";
constexpr const char* TEXT_DECL_A_UPLOADED = "Task A declaration uploaded to FR";
constexpr const char* TEXT_DECL_B_UPLOADED = "Task B declaration uploaded to FR";

constexpr std::string_view PORT_DIRECTORY = "/dev/";
// The serial number text after the device information: up to 11 characters from offset 151.
constexpr std::size_t DEVICE_SERIAL_TEXT_MAX = 11;
constexpr std::size_t DECLARATION_PARTS = 2;

// Parameters are printed as the signed numbers the debug lines have always shown.
int Signed(std::uint32_t value) {
    return static_cast<int>(value);
}

}  // namespace

ConnectionController::ConnectionController(CUartConnection& link, SerialPortControl& port,
                                           ProgressListener& progress, RecorderEvents& events)
    : link_(link), port_(port), progress_(progress), events_(events) {}

bool ConnectionController::Connect(const std::string& portName, const std::string& baudText) {
    if (portName.empty()) {
        progress_.Error(TEXT_SELECT_PORT, "");
        return false;
    }
    progress_.Status(StatusTopic::Connection,
                     FormatText(TEXT_OPENING, portName.c_str(), baudText.c_str()));

    std::string reason;
    if (!OpenPort(portName, reason)) {
        const std::string text = FormatText(TEXT_OPEN_ERROR, portName.c_str(), baudText.c_str());
        progress_.Status(StatusTopic::Connection, text);
        port_.Close();
        portOpen_ = false;
        events_.ConnectFailed(text, reason);
        return false;
    }

    const auto rate = std::find(BAUD_RATE_TEXTS.begin(), BAUD_RATE_TEXTS.end(), baudText);
    if (rate != BAUD_RATE_TEXTS.end())
        port_.Setup(static_cast<std::uint32_t>(std::stoul(baudText)));
    portOpen_ = true;
    ForgetReceivedBytes();

    const sMessage* reply =
        link_.Request(CONNECT, CONNECT_P1, CONNECT_P2, CONNECT_P3, CONNECTED, CONNECTED_P1);
    if (!reply) {
        link_.Pause(CONNECT_RETRY_PAUSE_MS);
        reply = link_.Request(CONNECT, CONNECT_P1, CONNECT_P2, CONNECT_P3, CONNECTED, CONNECTED_P1);
    }
    if (!reply) {
        progress_.Status(StatusTopic::Connection, TEXT_NOT_RESPONDING);
        portOpen_ = false;
        port_.Close();
        events_.ConnectFailed(TEXT_NOT_RESPONDING, "");
        return false;
    }

    link_.SetRecorderSerial(reply->p2);
    SendAck();
    events_.Connected(static_cast<std::uint16_t>(reply->p2));
    connected_ = true;
    ShowNewConnection(FormatText(TEXT_CONNECTED, deviceSerialText_.c_str()));
    link_.SetState(LINK_CONNECTED);
    link_.Parser().Reset();
    link_.Pause(DEVICE_INFO_PAUSE_MS);
    RequestDeviceInfo();
    return true;
}

bool ConnectionController::OpenPort(const std::string& portName, std::string& reason) {
    // Either attempt may be the one that reached the device: the refusal that tells the user
    // most is explained, a missing device only when neither name led to one.
    constexpr auto telling = [](PortOpenResult result) {
        switch (result) {
            case PortOpenResult::PermissionDenied:
                return 3;
            case PortOpenResult::Busy:
                return 2;
            case PortOpenResult::OtherError:
                return 1;
            default:
                return 0;
        }
    };
    const std::string names[] = {portName, std::string(PORT_DIRECTORY) + portName};
    PortOpenResult failure = PortOpenResult::NotFound;
    const std::string* failedName = &names[0];
    for (const std::string& name : names) {
        const PortOpenResult result = port_.Open(name);
        if (result == PortOpenResult::Ok) return true;
        if (telling(result) > telling(failure)) {
            failure = result;
            failedName = &name;
        }
    }
    reason = PortOpenFailureText(failure, *failedName);
    progress_.Trace(reason);
    return false;
}

void ConnectionController::Disconnect() {
    Disconnect(DisconnectCause::Requested);
}

void ConnectionController::Disconnect(DisconnectCause cause) {
    progress_.Status(StatusTopic::Connection, TEXT_DISCONNECTED);
    connected_ = false;
    if (link_.State() == LINK_CONNECTED) {
        // DISCONNECT carries the same fixed parameters as CONNECT.
        link_.Send(DISCONNECT, CONNECT_P1, CONNECT_P2, CONNECT_P3);
        link_.WaitReply();  // whatever answers is of no further use
        CloseConnection();
        progress_.Status(StatusTopic::LastOperation, "");
    } else if (cause == DisconnectCause::Requested) {
        return;  // nothing was connected; a reset still ends the program
    }
    events_.Disconnected(cause);
}

void ConnectionController::ConnectionLost() {
    // Once the port is closed nothing is left to lose; a second report changes nothing.
    if (!port_.IsOpen()) return;
    progress_.Trace(TEXT_PORT_LOST_LINE);
    progress_.Status(StatusTopic::Connection, TEXT_DISCONNECTED);
    connected_ = false;
    CloseConnection();
    progress_.Status(StatusTopic::LastOperation, TEXT_PORT_LOST);
    events_.Disconnected(DisconnectCause::PortLost);
}

void ConnectionController::CloseConnection() {
    port_.Close();
    portOpen_ = false;
    link_.SetState(LINK_IDLE);
    ForgetReceivedBytes();
    if (transferHandler_) transferHandler_->ConnectionClosed();
}

void ConnectionController::ForgetReceivedBytes() {
    // A recorder that vanished mid-frame leaves the start of a frame in the parser, which would
    // swallow the next recorder's replies as its payload, and maybe whole frames in the ring,
    // which the next request would take for its reply.
    link_.Parser().Reset();
    link_.Queue().Clear();
    declarationA_.firstPartHeld = false;
    declarationB_.firstPartHeld = false;
}

bool ConnectionController::OnDataArrived() {
    std::uint8_t buffer[DATA_ARRIVED_READ_SIZE];
    const std::size_t count = port_.Read(buffer, sizeof buffer);
    if (count > 0) {
        progress_.Trace(FormatText(TEXT_BYTES_ARRIVED, static_cast<int>(count)));
        progress_.Trace(FormatText(TEXT_BYTES_ARRIVED_LINE, static_cast<int>(count)));
        link_.Parser().Feed(buffer, std::min(count, sizeof buffer));
    }
    // A frame may already wait in the ring with no bytes behind it (a wait read it together with
    // its reply); the recorder holds back its next frame until this one is acknowledged.
    if (link_.Queue().IsEmpty()) return false;

    const sMessage& message = link_.Queue().Pop();
    progress_.Trace(FormatText(TEXT_MESSAGE_RECEIVED, message.id, Signed(message.p1),
                               Signed(message.p2), message.size));
    // Drops a partial frame behind the one taken; with no new bytes there is none of ours.
    if (count > 0) link_.Parser().Reset();
    Dispatch(message);
    return !link_.Queue().IsEmpty();
}

void ConnectionController::ShowNewConnection(const std::string& text) {
    progress_.Status(StatusTopic::Connection, text);
    // How the last connection ended (a lost port) is old news now.
    progress_.Status(StatusTopic::LastOperation, "");
}

void ConnectionController::Dispatch(const sMessage& message) {
    if (message.id == CONNECTED && link_.State() == LINK_IDLE) {
        link_.SetRecorderSerial(message.sn);
        SendAck();
        link_.SetState(LINK_CONNECTED);
        ShowNewConnection(FormatText(TEXT_IDENTIFIED, SerialNumberText(message.sn).c_str()));
        connected_ = true;
    }

    if (link_.State() == LINK_CONNECTED && message.sn != link_.SerialNumber()) {
        progress_.Trace(FormatText(TEXT_REJECTED, message.id, link_.SerialNumber(), message.sn));
        return;
    }

    switch (message.id) {
        case FILE_LIST:
            if (transferHandler_) transferHandler_->HandleFileList(message);
            break;
        case GET_FILE:
            if (transferHandler_) transferHandler_->HandleGetFile(message);
            break;
        case GET_DEVICE_INFO:
            HandleDeviceInfo(message);
            break;
        case GET_DEVICE_CONFIG:
            HandleDeviceConfig(message);
            break;
        case GET_DECL_A:
            HandleDeclaration(message, 'A');
            break;
        case GET_DECL_B:
            HandleDeclaration(message, 'B');
            break;
        default:
            break;
    }
}

void ConnectionController::HandleDeviceInfo(const sMessage& message) {
    progress_.Trace(TEXT_DEVICE_INFO);
    SendAck();
    if (message.size < DEVICE_INFO_SIZE) return;

    sDeviceInfo info;
    std::memcpy(&info, message.payload, sizeof info);
    events_.DeviceInfoReceived(info);
    // The text may run past its 5-byte field; the payload is at least 312 bytes, so 11 fit.
    deviceSerialText_ = FieldText(
        reinterpret_cast<const char*>(message.payload) + offsetof(sDeviceInfo, serialNumber),
        DEVICE_SERIAL_TEXT_MAX);
    progress_.Status(StatusTopic::Connection,
                     FormatText(TEXT_CONNECTED, deviceSerialText_.c_str()));
}

void ConnectionController::HandleDeviceConfig(const sMessage& message) {
    progress_.Trace(
        FormatText(TEXT_DEVICE_CONFIG, message.size, static_cast<int>(DEVICE_CONFIG_SIZE)));
    SendAck();
    // A shorter payload is no settings record: like a short device information it is only
    // acknowledged, and the page keeps its record rather than one padded with made-up values.
    if (message.size < DEVICE_CONFIG_SIZE) return;
    events_.SettingsReceived(
        std::span<const std::uint8_t, DEVICE_CONFIG_SIZE>(message.payload, DEVICE_CONFIG_SIZE));
    progress_.Status(StatusTopic::LastOperation, TEXT_SETTINGS_RECEIVED);
}

void ConnectionController::HandleDeclaration(const sMessage& message, char letter) {
    const bool taskA = letter == 'A';
    progress_.Trace(FormatText(taskA ? TEXT_DECL_A : TEXT_DECL_B, Signed(message.p1),
                               Signed(message.p2), Signed(message.p3)));
    DeclarationAssembly& assembly = Assembly(letter);
    const char* paneText = taskA ? TEXT_DECL_A_RECEIVED : TEXT_DECL_B_RECEIVED;
    if (message.p1 == DECLARATION_PARTS && message.p2 < DECLARATION_PARTS) {
        // Each part fills its own place in the record and no more, whatever size it announces;
        // a part too short for its place leaves the record incomplete, as a lost part does.
        const std::size_t offset = message.p2 * MAX_PAYLOAD;
        const std::size_t place = std::min(MAX_PAYLOAD, DECLARATION_SIZE - offset);
        const bool whole = message.size >= place;
        if (whole) std::memcpy(assembly.record.data() + offset, message.payload, place);
        if (message.p2 == 0) {
            assembly.firstPartHeld = whole;
        } else {
            // Part 1 belongs only to the part 0 just before it in the same answer: paired with
            // one kept from an earlier answer it would make a record the recorder never held.
            const bool complete = whole && assembly.firstPartHeld;
            assembly.firstPartHeld = false;
            if (complete) {
                events_.DeclarationReceived(letter, assembly.record);
            } else {
                events_.DeclarationIncomplete(letter);
                paneText = taskA ? TEXT_DECL_A_INCOMPLETE : TEXT_DECL_B_INCOMPLETE;
            }
        }
    }
    SendAck();
    progress_.Status(StatusTopic::LastOperation, paneText);
}

void ConnectionController::Request(std::uint8_t id) {
    link_.Send(id, link_.RecorderSerial(), 0, 0);
}

void ConnectionController::RequestDeviceInfo() {
    Request(GET_DEVICE_INFO);
}

void ConnectionController::RequestSettings() {
    Request(GET_DEVICE_CONFIG);
}

void ConnectionController::RequestDeclaration(char letter) {
    if (letter != 'A' && letter != 'B') return;
    Assembly(letter).firstPartHeld = false;
    Request(letter == 'A' ? GET_DECL_A : GET_DECL_B);
}

int ConnectionController::SendSettings(std::span<const std::uint8_t, DEVICE_CONFIG_SIZE> record) {
    const int result = link_.Upload(SET_DEVICE_CONFIG, record.data(), record.size());
    if (result == 1) progress_.Status(StatusTopic::LastOperation, TEXT_SETTINGS_UPLOADED);
    return result;
}

int ConnectionController::SendDeclaration(
    char letter, std::span<const std::uint8_t, DECLARATION_SIZE> record) {
    if (letter != 'A' && letter != 'B') return 0;
    const bool taskA = letter == 'A';
    const int result = link_.Upload(taskA ? SET_DECL_A : SET_DECL_B, record.data(), record.size());
    if (result == 1)
        progress_.Status(StatusTopic::LastOperation,
                         taskA ? TEXT_DECL_A_UPLOADED : TEXT_DECL_B_UPLOADED);
    return result;
}

void ConnectionController::SendFactoryReset() {
    Request(FACTORY_RESET);
}

void ConnectionController::FinishFactoryReset() {
    Disconnect(DisconnectCause::FactoryReset);
}

void ConnectionController::SendAck() {
    link_.Send(ACK, link_.RecorderSerial(), ACK_P2, ACK_P3);
}

