#pragma once
// The recorder's message catalogue and its identity record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/common/field_text.h"  // FieldText of the text fields
#include "core/common/record_sizes.h"

enum MessageId : std::uint8_t {
    ACK = 100,
    CONNECT = 120,
    CONNECTED = 121,
    DISCONNECT = 125,
    GET_DEVICE_INFO = 130,
    GET_DEVICE_CONFIG = 131,
    FILE_LIST = 132,
    GET_FILE = 133,
    GET_DECL_A = 135,
    GET_DECL_B = 136,
    SET_DECL_A = 154,
    SET_DECL_B = 155,
    SET_DEVICE_CONFIG = 156,
    FACTORY_RESET = 180,
    GENERATE_IGC = 185,
    DELETE_IGC_FILES = 190,
};

// Steps of the multi-frame FILE_LIST and GET_FILE answers, carried in p1.
enum TransferStep : std::uint32_t {
    CMD_START = 0,
    CMD_NORMAL = 1,
    CMD_END = 2,
};

// Fixed parameters of the requests that carry no serial number.
inline constexpr std::uint32_t CONNECT_P1 = 0, CONNECT_P2 = 1, CONNECT_P3 = 2;
inline constexpr std::uint32_t ACK_P2 = 2, ACK_P3 = 3;
inline constexpr std::uint32_t CONNECTED_P1 = CONNECT;  // CONNECTED answers with the id it answers
inline constexpr std::uint32_t GENERATE_IGC_P2 = 1;

// Payload of the GET_DEVICE_INFO answer. Texts are NUL-terminated within their field.
struct sDeviceInfo {
    char recorderType[50];
    std::uint16_t hardwareVersion;
    std::uint8_t unused52[2];
    std::uint8_t sealStatus;  // 1 = valid
    char pressureSensor[48];
    char gps[48];
    char serialNumber[5];
    std::uint16_t igcFileCount;
    std::uint8_t unused158[2];
    std::uint32_t freeSpaceKiB;
    std::uint8_t freeSpacePercent;
    char softwareVersion[16];
    char softwareVersionDetail[131];
};
static_assert(sizeof(sDeviceInfo) == 312);
static_assert(offsetof(sDeviceInfo, recorderType) == 0);
static_assert(offsetof(sDeviceInfo, hardwareVersion) == 50);
static_assert(offsetof(sDeviceInfo, sealStatus) == 54);
static_assert(offsetof(sDeviceInfo, pressureSensor) == 55);
static_assert(offsetof(sDeviceInfo, gps) == 103);
static_assert(offsetof(sDeviceInfo, serialNumber) == 151);
static_assert(offsetof(sDeviceInfo, igcFileCount) == 156);
static_assert(offsetof(sDeviceInfo, freeSpaceKiB) == 160);
static_assert(offsetof(sDeviceInfo, freeSpacePercent) == 164);
static_assert(offsetof(sDeviceInfo, softwareVersion) == 165);
static_assert(offsetof(sDeviceInfo, softwareVersionDetail) == 181);
inline constexpr std::size_t DEVICE_INFO_SIZE = sizeof(sDeviceInfo);

// Three base-36 digits ("000".."ZZZ"), or "???" above 46655.
std::string SerialNumberText(std::uint32_t serial);
