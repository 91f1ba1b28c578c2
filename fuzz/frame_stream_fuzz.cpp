// Bytes from a hostile recorder: raw pieces and well-formed frames with any id, parameters and
// payload reach the controller through the port, are parsed, checked and dispatched, and the
// FILE_LIST and GET_FILE answers go to a FlightTransfer storing into a scratch IGC folder.
// Nothing may be created outside that folder, and the folder ends up holding exactly the files
// reported as stored.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/flights/flight_transfer.h"
#include "core/flights/seal.h"
#include "core/link/connection_controller.h"
#include "core/link/fakes.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// A selector byte below twice their number picks one of these ids; any other is the id itself.
constexpr std::array<std::uint8_t, 10> KNOWN_IDS = {
    FILE_LIST,  GET_FILE,          CONNECTED, GET_DEVICE_INFO, GET_DECL_A,
    GET_DECL_B, GET_DEVICE_CONFIG, ACK,       CONNECT,         DISCONNECT};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return value;
    }
    // Up to `count` bytes; fewer when the input ends.
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t n = std::min(count, size_ - std::min(at_, size_));
        std::vector<std::uint8_t> bytes(data_ + at_, data_ + at_ + n);
        at_ += n;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Keeps the names of the files the transfer reports as stored.
class StoredNames : public FakeListener {
public:
    std::set<std::string> names;

    // The name a stored file has: the flight's own, or "NAME.partial" for one that stayed short.
    void FileEnded(const std::string&, const std::string& path, TransferOutcome outcome) override {
        if (outcome == TransferOutcome::Validated || outcome == TransferOutcome::SealFailed ||
            outcome == TransferOutcome::Incomplete)
            names.insert(fs::path(path).filename().string());
    }
};

void Request(ConnectionController& controller, FlightTransfer& transfer, std::uint8_t which) {
    switch (which % 5) {
        case 0:
            return controller.RequestDeviceInfo();
        case 1:
            return transfer.RequestList();
        case 2:
            return controller.RequestSettings();
        default:
            return controller.RequestDeclaration(which % 5 == 3 ? 'A' : 'B');
    }
}

std::vector<std::uint8_t> NextFrame(Input& in, std::uint8_t op, std::uint16_t serial) {
    const std::uint8_t selector = in.Byte();
    const std::uint8_t id =
        selector < 2 * KNOWN_IDS.size() ? KNOWN_IDS[selector % KNOWN_IDS.size()] : selector;
    const std::uint16_t sn = (op & 2) ? static_cast<std::uint16_t>(in.Word()) : serial;
    // Transfer steps are 0 to 2; a full word now and then reaches the other values.
    const std::uint32_t p1 = (op & 4) ? in.Word() : in.Byte() % 4;
    const std::uint32_t p2 = (op & 8) ? in.Word() : in.Byte();
    const std::uint32_t p3 = (op & 16) ? in.Word() : 0;
    const std::size_t size = (in.Byte() | (in.Byte() << 8)) % (MAX_PAYLOAD + 1);
    std::vector<std::uint8_t> payload = in.Bytes(size);
    payload.resize(size);
    return FrameBytes(sn, id, p1, p2, p3, payload);
}

// Every name in `folder`, the hidden temporary files included.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = ScratchFolder();
    const fs::path igc = root / "IGC";
    fs::create_directories(igc);

    Input in(data, size);
    FakeWire wire;
    FakeLink link(wire);
    FakePort port(wire);
    StoredNames listener;
    ConnectionController controller(link, port, listener, listener);
    {
        UartFlightLink flightLink(link);
        FlightTransfer transfer(flightLink, listener, listener, igc, [](const fs::path& path) {
            return CheckIgcSeal(path, BuiltInSealKeys());
        });
        controller.SetTransferHandler(&transfer);

        while (!in.Empty()) {
            const std::uint8_t op = in.Byte();
            if (op == 0xFF) {
                transfer.ConnectionClosed();
                FUZZ_CHECK(!transfer.IsReceivingFile());
                continue;
            }
            if (op == 0xFD) {
                // Frames reach the transfer only through a connection, which Disconnect ends.
                const bool linked = link.State() == LINK_CONNECTED;
                controller.Disconnect();
                FUZZ_CHECK(!linked || !transfer.IsReceivingFile());
                continue;
            }
            std::vector<std::uint8_t> bytes =
                (op & 1) ? NextFrame(in, op, link.SerialNumber()) : in.Bytes(op);
            if (bytes.empty()) continue;
            wire.Arrive(std::move(bytes));
            // The frame may also be the answer to a request of ours: to CONNECT, or to one of
            // the recorder's requests.
            if (op == 0xFB && !controller.IsConnected())
                controller.Connect("fuzz", std::string(DEFAULT_BAUD_RATE_TEXT));
            if (op == 0xF9) Request(controller, transfer, in.Byte());
            while (controller.OnDataArrived() || !wire.incoming.empty()) {
            }
            listener.events.clear();
            wire.written.clear();
        }
        transfer.ConnectionClosed();
        controller.SetTransferHandler(nullptr);
    }

    const std::vector<std::string> rootNames = Names(root);
    FUZZ_CHECK(rootNames.size() == 1 && rootNames[0] == "IGC");
    for (const std::string& name : Names(igc)) {
        // Stored files only: an interrupted or refused answer leaves no temporary file behind.
        FUZZ_CHECK(listener.names.count(name) == 1);
        FUZZ_CHECK(fs::is_regular_file(igc / name));
    }
    fs::remove_all(igc);
    return 0;
}
