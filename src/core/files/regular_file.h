#pragma once
// Files are read only when they are regular files: a FIFO in a file's place blocks a reader for
// ever, a device feeds it without end, a folder holds no bytes.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

// The errno left for a path that exists but is no regular file; ReadErrorText names it.
inline constexpr int NOT_REGULAR_FILE = ENODEV;

// A descriptor open for reading on `path`, or -1 with errno set (NOT_REGULAR_FILE for a FIFO,
// device, socket or folder). The open itself never waits for a writer or a carrier.
int OpenRegularFile(const std::filesystem::path& path);

// The same as a stdio stream ("rb"); null with errno set.
std::FILE* OpenRegularFileStream(const std::filesystem::path& path);

// The words for a failed read's errno: "not a regular file" for NOT_REGULAR_FILE, else the
// system's text.
std::string ReadErrorText(int error);
