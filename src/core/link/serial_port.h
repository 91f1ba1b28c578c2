#pragma once
// The port operations the connection controller needs; the serial library implements them.

#include <cstddef>
#include <cstdint>
#include <string>

enum class PortOpenResult {
    Ok,
    NotFound,
    PermissionDenied,
    Busy,  // opened or locked by another program
    OtherError,
};

// Why `name` could not be opened, in the words the window and `vtm` both show, with what the
// user can do about it.
std::string PortOpenFailureText(PortOpenResult result, const std::string& name);

class SerialPortControl {
public:
    virtual ~SerialPortControl() = default;
    // Exclusive read/write open of a port name or path.
    virtual PortOpenResult Open(const std::string& name) = 0;
    // 8N1 at `baud`.
    virtual bool Setup(std::uint32_t baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Non-blocking: at most `capacity` bytes already received, possibly none.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t capacity) = 0;
    // All bytes, no time-out.
    virtual void Write(const std::uint8_t* bytes, std::size_t length) = 0;
    // Waits up to `milliseconds` for bytes to arrive; false when none came.
    virtual bool WaitForBytes(std::uint32_t milliseconds) = 0;
    // The open port's device has gone (unplugged, its other end closed): nothing more will come.
    virtual bool IsLost() { return false; }
};
