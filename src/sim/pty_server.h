#pragma once
// Serves a SimRecorder on a pseudo-terminal: the program under test opens the terminal's path
// as its serial port.

#include <atomic>
#include <cstdint>
#include <string>

class SimRecorder;

class PtyServer {
public:
    PtyServer() = default;
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Opens the pseudo-terminal in raw mode. False with a reason.
    bool Open(std::string& error);
    // A symbolic link at `path` to the terminal, removed again by the destructor. An old link
    // there is replaced; any other file is left alone and refused.
    bool MakeLink(const std::string& path, std::string& error);
    const std::string& Path() const { return path_; }

    // Moves bytes between the terminal and `recorder` until `stop` is set or the recorder hangs
    // up. With `baud` above 0 every byte written takes 10 / baud seconds.
    void Serve(SimRecorder& recorder, std::uint32_t baud, const std::atomic<bool>& stop);

    // Closes the terminal, which the program sees as the line going dead.
    void Close();

private:
    void WritePaced(const std::uint8_t* bytes, std::size_t length, std::uint32_t baud);

    int master_ = -1;
    int slave_ = -1;  // held open so the terminal keeps its settings between the program's opens
    std::string path_;
    std::string link_;
};

// Milliseconds of the monotonic clock the server hands to the recorder.
std::uint64_t MonotonicMs();
