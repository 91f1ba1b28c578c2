/*
 * Drives the simulated recorder without a serial line or a clock: requests go in as whole frames
 * through Receive, time comes in as a number, and answers are collected with TakeOutput. Program
 * plays the other end and passes the output through the real frame parser, so only frames that a
 * program would accept are counted. Longer answers go forward one frame per ACK, which is why the
 * tests alternate Ack and Frames. The later tests switch on one fault at a time and compare the
 * accepted frames with the expected count.
 */
#include "sim/sim_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/flights/file_entry.h"

namespace {

// The text is the number in base 36: 1 * 1296 + 20 * 36 + 8 = 2024, with K as the digit 20.
constexpr std::uint32_t SERIAL = 2024;  // sn 0x07E8, text "1K8"
// The starting time in milliseconds. The recorder learns the time only from its caller, so
// timeouts are tested without waiting.
constexpr std::uint64_t T0 = 1000;

// The program's side of the line: builds requests and takes the recorder's frames apart.
class Program {
public:
    explicit Program(SimRecorder& recorder) : recorder_(recorder) {}

    // The frame is handed over complete, in a single Receive call. A payload that BuildFrame
    // refuses fails the test here, and nothing reaches the recorder.
    void Send(std::uint8_t id, std::uint32_t p1, std::uint32_t p2,
              std::vector<std::uint8_t> payload = {}, std::uint64_t now = T0) {
        sMessage m{};
        ASSERT_TRUE(BuildFrame(m, static_cast<std::uint16_t>(SERIAL), id, payload.data(),
                               payload.size(), p1, p2, 0));
        recorder_.Receive({m.Bytes(), m.FrameLength()}, now);
    }
    void Ack(std::uint64_t now = T0) { Send(ACK, SERIAL, ACK_P2, {}, now); }

    // Frames the recorder has written since the last call, as the link's parser accepts them.
    std::vector<sMessage> Frames() {
        // Taking the output also empties it, so each call sees only new bytes. They are kept in
        // raw_ before parsing, because the parser drops spoilt frames and garbage that some tests
        // need to count.
        raw_ = recorder_.TakeOutput();
        std::vector<sMessage> frames;
        MessageQueue queue;
        FrameParser parser(queue);
        for (std::uint8_t byte : raw_) {
            // Feeding byte by byte means that a frame is taken from the queue as soon as it is
            // complete, so a long output cannot pile up there.
            if (parser.Feed(&byte, 1)) frames.push_back(queue.Pop());
        }
        return frames;
    }
    // Shows the bytes of the latest Frames call only; the next call replaces them.
    const std::vector<std::uint8_t>& Raw() const { return raw_; }

private:
    SimRecorder& recorder_;
    std::vector<std::uint8_t> raw_;
};

// Flight numbers start at 1, while the recorder's file indexes start at 0.
std::vector<SimFlight> Flights(int count) {
    std::vector<SimFlight> flights;
    for (int n = 1; n <= count; ++n) flights.push_back(GeneratedFlight(SERIAL, n));
    return flights;
}

// Plain bit-wise CRC-16/CCITT-FALSE, independent of the codec under test.
std::uint16_t ReferenceCrc(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t byte : bytes) {
        // The byte enters at the top of the register because bits are shifted out at the high end.
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

TEST(SimRecorder, AnswersTheExampleConnectFrameByteForByte) {
    SimRecorder recorder(SERIAL, {}, {});
    // CONNECT with sn 0, p1 0, p2 1, p3 2, exactly as a program that has not met a recorder yet
    // sends it.
    const std::vector<std::uint8_t> connect = {0x58, 0x59, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                               0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x6D};
    recorder.Receive(connect, T0);
    // The numbers are little-endian, so E8 07 is 0x07E8 = 2024. It appears twice, in the frame's
    // serial field and again as p2. The 0x78 after the answer's own id 0x79 repeats the id of the
    // request.
    std::vector<std::uint8_t> expected = {0x58, 0x59, 0xE8, 0x07, 0x79, 0x00, 0x00, 0x00,
                                          0x78, 0x00, 0x00, 0x00, 0xE8, 0x07, 0x00, 0x00,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The checksum leaves out the two leading bytes 58 59 and covers all the rest.
    const std::uint16_t crc = ReferenceCrc({expected.begin() + 2, expected.end()});
    // The checksum goes high byte first, unlike the other numbers in the frame.
    expected.push_back(static_cast<std::uint8_t>(crc >> 8));
    expected.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    EXPECT_EQ(recorder.TakeOutput(), expected);
    EXPECT_TRUE(recorder.Connected());
}

TEST(SimRecorder, DeviceInfoIsAFullRecord) {
    SimRecorder recorder(SERIAL, {}, Flights(3));
    Program program(recorder);
    program.Send(GET_DEVICE_INFO, SERIAL, 0);
    const auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);
    // Has to hold before the copy below, which reads a whole sDeviceInfo from the payload.
    ASSERT_EQ(frames[0].size, DEVICE_INFO_SIZE);
    sDeviceInfo info;
    std::memcpy(&info, frames[0].payload, sizeof info);
    EXPECT_EQ(FieldText(info.recorderType, sizeof info.recorderType), "KX-5");
    EXPECT_EQ(FieldText(info.serialNumber, sizeof info.serialNumber), SerialNumberText(SERIAL));
    EXPECT_EQ(info.igcFileCount, 3);
    EXPECT_EQ(info.sealStatus, 1);
    EXPECT_GT(info.freeSpaceKiB, 0u);
    EXPECT_LE(info.freeSpacePercent, 100);
}

TEST(SimRecorder, KeepsTheSettingsRecord) {
    SimRecorder recorder(SERIAL, {}, {});
    Program program(recorder);
    program.Send(GET_DEVICE_CONFIG, SERIAL, 0);
    auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size, DEVICE_CONFIG_SIZE);
    EXPECT_EQ(frames[0].payload[0], 25);  // a factory-fresh record
    std::uint32_t nmeaBaud;
    // Copied rather than read through a pointer, since the payload carries no promise of alignment
    // for a 32-bit number.
    std::memcpy(&nmeaBaud, frames[0].payload + 12, 4);
    EXPECT_EQ(nmeaBaud, 115200u);

    std::vector<std::uint8_t> record(DEVICE_CONFIG_SIZE);
    // Neighbouring bytes differ, so a record stored shifted or cut short would not compare equal.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i + 1);
    program.Send(SET_DEVICE_CONFIG, 1, 0, record);
    frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, ACK);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), recorder.Config().begin()));

    // A payload of the wrong length. The stored record must survive it, and the missing ACK is how
    // the program learns of the refusal.
    program.Send(SET_DEVICE_CONFIG, 1, 0, std::vector<std::uint8_t>(59, 0xEE));
    EXPECT_TRUE(program.Frames().empty());  // not a settings record: kept, no ACK
    EXPECT_TRUE(std::equal(record.begin(), record.end(), recorder.Config().begin()));
}

TEST(SimRecorder, DeclarationGoesUpAndComesBackInTwoAcknowledgedParts) {
    SimRecorder recorder(SERIAL, {}, {});
    Program program(recorder);
    std::vector<std::uint8_t> record(DECLARATION_SIZE);
    // The product is cut to eight bits, so the pattern wraps: index 36 gives 252 and index 37
    // gives 259 - 256 = 3.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i * 7);
    // The record is too long for one frame. p1 gives the number of parts and p2 the part, counted
    // from 0; the cut lies at MAX_PAYLOAD.
    program.Send(SET_DECL_B, 2, 0, {record.begin(), record.begin() + MAX_PAYLOAD});
    ASSERT_EQ(program.Frames().size(), 1u);
    program.Send(SET_DECL_B, 2, 1, {record.begin() + MAX_PAYLOAD, record.end()});
    const auto acks = program.Frames();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].id, ACK);

    program.Send(GET_DECL_B, SERIAL, 0);
    auto part0 = program.Frames();
    ASSERT_EQ(part0.size(), 1u);  // part 1 waits for the ACK
    EXPECT_EQ(part0[0].p1, 2u);
    EXPECT_EQ(part0[0].p2, 0u);
    program.Ack();
    auto part1 = program.Frames();
    ASSERT_EQ(part1.size(), 1u);
    EXPECT_EQ(part1[0].p2, 1u);
    // The second part carries only the remainder and is not padded to a full payload.
    ASSERT_EQ(part1[0].size, DECLARATION_SIZE - MAX_PAYLOAD);
    std::vector<std::uint8_t> back(part0[0].payload, part0[0].payload + part0[0].size);
    back.insert(back.end(), part1[0].payload, part1[0].payload + part1[0].size);
    EXPECT_EQ(back, record);
    // Declaration A was not sent, so it must still be all zeros: the two slots do not share
    // storage.
    EXPECT_TRUE(std::all_of(recorder.Declaration('A').begin(), recorder.Declaration('A').end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(SimRecorder, FileListIsPacedByAcknowledgements) {
    SimRecorder recorder(SERIAL, {}, Flights(5));
    Program program(recorder);
    program.Send(FILE_LIST, SERIAL, 0);
    std::vector<sMessage> received = program.Frames();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].p1, CMD_START);
    EXPECT_EQ(received[0].p2, 5u);
    // Five rounds are more than the list needs, so a recorder that fails to send the end frame
    // makes the test fail instead of hang. With 5 flights the ACKs bring 4 entries, then 1 entry,
    // then the end.
    for (int i = 0; i < 5 && received.back().p1 != CMD_END; ++i) {
        program.Ack();
        const auto next = program.Frames();
        ASSERT_EQ(next.size(), 1u);
        received.push_back(next[0]);
    }
    ASSERT_EQ(received.size(), 4u);  // start, 4 entries, 1 entry, end
    EXPECT_EQ(received[1].p2, 4u);
    EXPECT_EQ(received[1].size, 4 * FILE_ENTRY_SIZE);
    EXPECT_EQ(received[2].p2, 1u);
    EXPECT_EQ(received[3].p1, CMD_END);
    const sFileEntry last = ReadFileEntry(
        std::span<const std::uint8_t, FILE_ENTRY_SIZE>(received[2].payload, FILE_ENTRY_SIZE));
    // Entries are numbered from 0 across the whole list, not within a frame, so the fifth flight
    // has index 4.
    EXPECT_EQ(last.index, 4u);
    EXPECT_EQ(FieldText(last.fileName, FILE_NAME_FIELD), recorder.Flights()[4].name);
    EXPECT_EQ(last.fileSize, recorder.Flights()[4].bytes.size());
    // The end frame is acknowledged too, but nothing may follow it.
    program.Ack();
    EXPECT_TRUE(program.Frames().empty());
}

TEST(SimRecorder, FileComesInPiecesAfterTheRequestIsAcknowledged) {
    SimRecorder recorder(SERIAL, {}, Flights(2));
    Program program(recorder);
    // p2 is the index of the file, counted from 0, so this asks for the second flight.
    program.Send(GET_FILE, SERIAL, 1);
    auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, ACK);
    // The start frame is not sent along with the ACK but waits for a deadline. Ticking at exactly
    // that time must be enough to send it.
    ASSERT_TRUE(recorder.NextDeadline());
    recorder.Tick(*recorder.NextDeadline());
    frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);
    const SimFlight& flight = recorder.Flights()[1];
    EXPECT_EQ(frames[0].p1, CMD_START);
    EXPECT_EQ(frames[0].p2, flight.bytes.size());
    // The payload is read as a C string, which relies on the NUL that ends the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frames[0].payload)), flight.name);

    std::vector<std::uint8_t> file;
    // Each ACK draws one frame, either a piece or the end. The limit stops the loop if the end
    // does not come.
    for (int guard = 0; guard < 100; ++guard) {
        program.Ack();
        frames = program.Frames();
        ASSERT_EQ(frames.size(), 1u);
        if (frames[0].p1 == CMD_END) break;
        ASSERT_EQ(frames[0].p1, CMD_NORMAL);
        EXPECT_LE(frames[0].size, MAX_PAYLOAD);
        file.insert(file.end(), frames[0].payload, frames[0].payload + frames[0].size);
    }
    EXPECT_EQ(file, flight.bytes);
    EXPECT_GT(flight.bytes.size(), 2 * MAX_PAYLOAD);  // the test crosses piece boundaries

    // Index 2 is one past the last of the two files. The recorder stays silent and does not even
    // acknowledge the request.
    program.Send(GET_FILE, SERIAL, 2);  // no such file
    EXPECT_TRUE(program.Frames().empty());
}

TEST(SimRecorder, GivesUpAnAnswerWhoseAckNeverComes) {
    SimRecorder recorder(SERIAL, {}, Flights(1));
    Program program(recorder);
    program.Send(FILE_LIST, SERIAL, 0);
    ASSERT_EQ(program.Frames().size(), 1u);
    // One millisecond before the limit the answer is still waiting for its ACK; at the limit
    // itself it is dropped.
    recorder.Tick(T0 + SIM_ACK_TIMEOUT_MS - 1);
    EXPECT_TRUE(recorder.NextDeadline());
    recorder.Tick(T0 + SIM_ACK_TIMEOUT_MS);
    EXPECT_FALSE(recorder.NextDeadline());
    // The ACK comes too late and must not bring the dropped list back to life.
    program.Ack(T0 + SIM_ACK_TIMEOUT_MS + 1);
    EXPECT_TRUE(program.Frames().empty());
}

TEST(SimRecorder, UtilityCommandsChangeTheFlightsAndSettings) {
    SimRecorder recorder(SERIAL, {}, Flights(2));
    Program program(recorder);
    program.Send(GENERATE_IGC, SERIAL, GENERATE_IGC_P2);
    EXPECT_EQ(recorder.Flights().size(), 3u);
    program.Send(DELETE_IGC_FILES, SERIAL, 0);
    EXPECT_TRUE(recorder.Flights().empty());
    // Changes both settings and flights first, so that the reset has something to undo in each.
    program.Send(SET_DEVICE_CONFIG, 1, 0, std::vector<std::uint8_t>(DEVICE_CONFIG_SIZE, 9));
    program.Send(GENERATE_IGC, SERIAL, GENERATE_IGC_P2);
    program.Send(FACTORY_RESET, SERIAL, 0);
    EXPECT_TRUE(recorder.Flights().empty());
    EXPECT_EQ(recorder.Config(), FactoryConfig());
    // Clears the answers to the earlier commands, so that the frame counted below can only belong
    // to DISCONNECT.
    program.Frames();
    program.Send(DISCONNECT, CONNECT_P1, CONNECT_P2);
    const auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 1u);  // DISCONNECT is answered so the program need not wait
    EXPECT_EQ(frames[0].id, ACK);
}

TEST(SimRecorderFaults, CorruptsTheCrcOfTheChosenFrameOnly) {
    SimFaults faults;
    // Frames are counted from 1, so the second of the three answers is spoilt.
    faults.crcErrorAt = 2;
    SimRecorder recorder(SERIAL, faults, {});
    Program program(recorder);
    for (int i = 0; i < 3; ++i) program.Send(GET_DEVICE_CONFIG, SERIAL, 0);
    EXPECT_EQ(program.Frames().size(), 2u);
    // All three answers went out at full length; the spoilt one was rejected by the parser, not
    // held back by the recorder.
    EXPECT_EQ(program.Raw().size(), 3 * (DEVICE_CONFIG_SIZE + FRAME_OVERHEAD));
}

TEST(SimRecorderFaults, CrcErrorOnceOrInEveryAnswer) {
    // Two requests of a list of 5: its start, two frames of entries and its end each time.
    struct Case {
        const char* name;
        SimFaults faults;
        // The number of frames that pass the parser, one figure for each request for the list.
        std::vector<std::size_t> intactPerRequest;
    };
    SimFaults once;
    once.crcErrorAt = 2;
    SimFaults each;
    each.crcErrorEachAnswer = 2;
    // A full answer has 4 frames. The first fault counts frames over the recorder's whole life and
    // strikes once, so the second request gets all 4. The other counts anew in each answer, so
    // both requests end with 3.
    const Case cases[] = {{"once", once, {3, 4}}, {"each answer", each, {3, 3}}};
    for (const Case& c : cases) {
        SimRecorder recorder(SERIAL, c.faults, Flights(5));
        Program program(recorder);
        for (const std::size_t expected : c.intactPerRequest) {
            program.Send(FILE_LIST, SERIAL, 0);
            std::size_t intact = program.Frames().size();
            for (int frame = 1; frame < 4; ++frame) {
                program.Ack();
                // A spoilt frame gets no ACK; the next one follows by itself.
                recorder.Tick(T0);
                // Intact frames are added up over the rounds, because a round may bring none, one
                // or more.
                intact += program.Frames().size();
            }
            EXPECT_EQ(intact, expected) << c.name;
        }
    }
}

TEST(SimRecorderFaults, ForeignSerialNumberOnEveryFrame) {
    SimFaults faults;
    faults.foreignSerialFrames = true;
    SimRecorder recorder(SERIAL, faults, {});
    Program program(recorder);
    program.Send(CONNECT, CONNECT_P1, CONNECT_P2);
    program.Send(GET_DEVICE_INFO, SERIAL, 0);
    const auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 2u);
    // The serial field is 16 bits wide, hence the mask; here it reads 2025 instead of 2024.
    for (const sMessage& m : frames) EXPECT_EQ(m.sn, (SERIAL + 1) & 0xFFFF);
    EXPECT_EQ(frames[0].p2, SERIAL);  // CONNECTED still names the real serial number
}

TEST(SimRecorderFaults, SilentAndLateConnect) {
    struct Case {
        const char* name;
        SimFaults faults;
        std::vector<std::size_t> answersPerConnect;
    };
    SimFaults silent;
    silent.silent = true;
    SimFaults second;
    // Counted from 1: the first CONNECT is ignored, the second and the later ones are answered.
    second.answerConnectFrom = 2;
    const Case cases[] = {
        {"none", {}, {1, 1, 1}},
        {"silent", silent, {0, 0, 0}},
        {"from second", second, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SimRecorder recorder(SERIAL, c.faults, {});
        Program program(recorder);
        for (std::size_t expected : c.answersPerConnect) {
            program.Send(CONNECT, CONNECT_P1, CONNECT_P2);
            EXPECT_EQ(program.Frames().size(), expected) << c.name;
        }
    }
}

TEST(SimRecorderFaults, GarbageBetweenFramesIsSkippedByTheParser) {
    SimFaults faults;
    faults.garbage = true;
    SimRecorder recorder(SERIAL, faults, {});
    Program program(recorder);
    for (int i = 0; i < 3; ++i) program.Send(GET_DEVICE_CONFIG, SERIAL, 0);
    EXPECT_EQ(program.Frames().size(), 3u);
    // More bytes than three frames need, which proves that garbage was really sent and skipped.
    EXPECT_GT(program.Raw().size(), 3 * (DEVICE_CONFIG_SIZE + FRAME_OVERHEAD));
}

TEST(SimRecorderFaults, HangsUpAfterTheChosenDataFrame) {
    SimFaults faults;
    // Counts only pieces of file data; the ACK and the start frame before them do not count.
    faults.hangupAfter = 2;
    SimRecorder recorder(SERIAL, faults, Flights(1));
    Program program(recorder);
    // Nothing is collected until the line is dead, so Frames later returns the whole exchange at
    // once.
    program.Send(GET_FILE, SERIAL, 0);
    recorder.Tick(T0 + SIM_FILE_OPEN_DELAY_MS);  // CMD_START
    program.Ack();                               // first piece
    EXPECT_FALSE(recorder.HungUp());
    program.Ack();  // second piece, then the line goes dead
    EXPECT_TRUE(recorder.HungUp());
    const auto frames = program.Frames();
    ASSERT_EQ(frames.size(), 4u);  // ACK, start, two pieces
    EXPECT_EQ(frames.back().p1, CMD_NORMAL);
    program.Ack();
    // A recorder that has hung up no longer reacts, although the file may not be complete.
    EXPECT_TRUE(program.Frames().empty());
}

TEST(SimRecorderFaults, HostileNamesAreListedAndServed) {
    SimFaults faults;
    faults.hostileNames = true;
    SimRecorder recorder(SERIAL, faults, Flights(1));
    std::vector<std::string> names;
    for (const SimFlight& f : recorder.Flights()) names.push_back(f.name);
    // The one real flight stays first and the four odd names follow it.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[1], "../x.igc");
    EXPECT_EQ(names[2], "/tmp/x.igc");
    EXPECT_EQ(names[3], "");
    EXPECT_EQ(names[4].size(), 63u);

    Program program(recorder);
    // Index 3 is the flight with the empty name.
    program.Send(GET_FILE, SERIAL, 3);
    // Takes away the ACK to the request, so that the start frame stands alone below.
    program.Frames();
    recorder.Tick(T0 + SIM_FILE_OPEN_DELAY_MS);
    const auto start = program.Frames();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].size, 1u);  // the empty name is a lone NUL
    EXPECT_EQ(start[0].payload[0], 0);
}

}  // namespace
