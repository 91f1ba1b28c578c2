/*
 * Checks the frame format from the bottom up: the CRC, building a frame, judging a received one,
 * finding frames in a byte stream and queueing them. BuildFrame serves as the source of good
 * frames, which the tests then damage byte by byte. In the parser tests Feed takes raw bytes and
 * puts each accepted frame into the MessageQueue, from which the test pops it; the fixture gives
 * every test a fresh pair of the two.
 */
#include "core/link/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const sMessage& m) {
    return {m.Bytes(), m.Bytes() + m.FrameLength()};
}

// The payload is i * 31 cut to a byte, so neighbouring bytes differ (0, 31, 62, ...) and a shifted
// or dropped byte shows in a comparison.
std::vector<std::uint8_t> MakeFrame(std::uint8_t id, std::size_t payloadSize, std::uint16_t sn = 7) {
    std::vector<std::uint8_t> payload(payloadSize);
    for (std::size_t i = 0; i < payloadSize; ++i) payload[i] = static_cast<std::uint8_t>(i * 31);
    sMessage m{};
    EXPECT_TRUE(BuildFrame(m, sn, id, payload.data(), payloadSize, 1, 2, 3));
    return Bytes(m);
}

TEST(Crc16, CheckValuesAndSubstitutions) {
    const std::string_view digits = "123456789";
    EXPECT_EQ(ComputeCrc16(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
              0x29B1);
    // With no input the register keeps its start value 0xFFFF, and that result is replaced by
    // 0xAAAA.
    EXPECT_EQ(ComputeCrc16(nullptr, 0), 0xAAAA);
    // A single 0xFF byte runs the register 0xFFFF -> 0xFF00 ^ ... ; find a two-byte input whose
    // plain CRC is 0xFFFF and check it is substituted.
    bool found = false;
    // From a fixed start value, the 65536 two-byte inputs give 65536 different CRCs, so exactly
    // one pair ends at 0xFFFF. The pairs tried before it compare ComputeCrc16 with the reference.
    for (int a = 0; a < 256 && !found; ++a) {
        for (int b = 0; b < 256 && !found; ++b) {
            const std::uint8_t in[2] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
            // Plain CRC-16/CCITT-FALSE, bit by bit, as the reference.
            std::uint16_t crc = 0xFFFF;
            for (std::uint8_t byte : in) {
                // The byte enters at the top of the register, and each shift that pushes out a set
                // bit folds in the polynomial 0x1021.
                crc ^= static_cast<std::uint16_t>(byte << 8);
                for (int k = 0; k < 8; ++k)
                    crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                         : static_cast<std::uint16_t>(crc << 1);
            }
            if (crc == 0xFFFF) {
                EXPECT_EQ(ComputeCrc16(in, 2), 0xAAAA);
                found = true;
            } else {
                ASSERT_EQ(ComputeCrc16(in, 2), crc);
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST(BuildFrame, ExampleFrameIsByteExact) {
    sMessage m{};
    ASSERT_TRUE(BuildFrame(m, 0, 120, nullptr, 0, 0, 1, 2));
    // The letters 0x58 0x59 come first, then the serial at offset 2, the id 0x78 (120) at 4, p1 at
    // 8, p2 at 12, p3 at 16 and the size at 20, with numbers low byte first. Without a payload the
    // CRC follows at 22, high byte first.
    const std::vector<std::uint8_t> expected = {0x58, 0x59, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x6D};
    EXPECT_EQ(Bytes(m), expected);
}

TEST(BuildFrame, OversizedPayloadLeavesOutputUntouched) {
    std::vector<std::uint8_t> payload(MAX_PAYLOAD + 1, 0x11);
    sMessage m;
    // A known value in every byte makes even a single stray write visible.
    std::memset(&m, 0xEE, sizeof m);
    EXPECT_FALSE(BuildFrame(m, 1, 2, payload.data(), payload.size(), 0, 0, 0));
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&m);
    for (std::size_t i = 0; i < sizeof m; ++i) ASSERT_EQ(raw[i], 0xEE) << i;
}

TEST(CheckFrame, ResultCodes) {
    auto good = MakeFrame(130, 10);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int expected;
    };
    auto noSync = good;
    noSync[0] = 'Z';
    auto badCrc = good;
    // Byte 5, between the id and p1, is zero in the example frame above, yet the CRC covers it.
    badCrc[5] ^= 1;
    auto badBoth = badCrc;
    badBoth[1] = 'Q';
    auto badSize = good;
    badSize[20] = 11;  // size field no longer matches; CRC still over the received bytes
    // The table fixes which result wins when several apply: a wrong CRC is reported before wrong
    // letters and before a size that disagrees. The letters alone can be wrong with a good CRC
    // because the CRC does not cover them. 23 bytes is one less than a frame without payload.
    const Case cases[] = {
        {"ok", good, FRAME_OK},
        {"too short", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), FRAME_TOO_SHORT},
        {"no sync", noSync, FRAME_NO_SYNC},
        {"bad crc", badCrc, FRAME_BAD_CRC},
        {"letters and crc wrong", badBoth, FRAME_BAD_CRC},
        {"bad size field", badSize, FRAME_BAD_CRC},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFrame(c.bytes.data(), c.bytes.size()), c.expected) << c.name;

    // A size field that disagrees, with a CRC made to match, reports the size.
    auto sizeOnly = good;
    sizeOnly[20] = 9;
    // The CRC covers what lies between the two letters and the CRC itself, so it starts at 2 and
    // takes 4 bytes less than the frame, here 30 of 34. It is stored high byte first.
    const std::uint16_t crc = ComputeCrc16(sizeOnly.data() + 2, sizeOnly.size() - 4);
    sizeOnly[sizeOnly.size() - 2] = static_cast<std::uint8_t>(crc >> 8);
    sizeOnly[sizeOnly.size() - 1] = static_cast<std::uint8_t>(crc);
    EXPECT_EQ(CheckFrame(sizeOnly.data(), sizeOnly.size()), FRAME_BAD_SIZE);
}

struct ParserFixture : ::testing::Test {
    // Declared before the parser, which is constructed from it.
    MessageQueue queue;
    FrameParser parser{queue};

    std::size_t Drain() {
        std::size_t n = 0;
        while (!queue.IsEmpty()) {
            queue.Pop();
            ++n;
        }
        return n;
    }
};

TEST_F(ParserFixture, EmptyAndFullPayloadsAreAccepted) {
    for (std::size_t size : {std::size_t{0}, MAX_PAYLOAD}) {
        const auto frame = MakeFrame(131, size);
        EXPECT_EQ(frame.size(), size + 24);
        EXPECT_TRUE(parser.Feed(frame.data(), frame.size()));
        // The reference is used up before the next Feed, which may write into the ring again.
        const sMessage& m = queue.Pop();
        EXPECT_EQ(m.size, size);
        EXPECT_EQ(std::memcmp(m.Bytes(), frame.data(), frame.size()), 0);
        EXPECT_EQ(parser.GetState(), FrameParser::HUNTING);
    }
}

TEST_F(ParserFixture, OversizedHeaderIsAbandonedAtTheTwentyThirdByte) {
    auto frame = MakeFrame(131, 4);
    frame[20] = 0x01;  // size 1025
    frame[21] = 0x04;
    // These 22 bytes include the whole size field, but the parser acts on it only when the next
    // byte comes.
    parser.Feed(frame.data(), 22);
    EXPECT_EQ(parser.GetState(), FrameParser::COLLECTING);
    parser.Feed(frame.data() + 22, 1);
    EXPECT_EQ(parser.GetState(), FrameParser::HUNTING);
    EXPECT_EQ(parser.HeldCount(), 0u);
    // There is no Reset in between: giving up a header must by itself leave the parser ready for
    // the next frame.
    const auto next = MakeFrame(100, 0);
    EXPECT_TRUE(parser.Feed(next.data(), next.size()));
}

TEST_F(ParserFixture, StrayLettersBeforeAFrame) {
    const auto frame = MakeFrame(121, 0);
    std::vector<std::uint8_t> strayX = {'X'};
    strayX.insert(strayX.end(), frame.begin(), frame.end());
    EXPECT_FALSE(parser.Feed(strayX.data(), strayX.size()));  // the frame's own 'X' clears the hunt

    // Starts the second stream from a clean hunt, whatever the first one left behind.
    parser.Reset();
    std::vector<std::uint8_t> strayY = {'Y', 0x00, 'Q'};
    strayY.insert(strayY.end(), frame.begin(), frame.end());
    EXPECT_TRUE(parser.Feed(strayY.data(), strayY.size()));
    EXPECT_EQ(Drain(), 1u);
}

TEST_F(ParserFixture, BadCrcIsDroppedAndTheNextFrameFound) {
    auto bad = MakeFrame(130, 20);
    // The payload starts at 22, so this is its byte 8. Letters and size stay right, and only the
    // CRC can tell.
    bad[30] ^= 0x04;
    const auto good = MakeFrame(130, 20);
    std::vector<std::uint8_t> stream = bad;
    stream.insert(stream.end(), good.begin(), good.end());
    EXPECT_TRUE(parser.Feed(stream.data(), stream.size()));
    EXPECT_EQ(Drain(), 1u);
}

TEST_F(ParserFixture, TwoFramesInOneCallAndSplitsAtEveryBoundary) {
    const auto a = MakeFrame(132, 212);
    const auto b = MakeFrame(133, 3);
    std::vector<std::uint8_t> stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    EXPECT_TRUE(parser.Feed(stream.data(), stream.size()));
    EXPECT_EQ(queue.Pop().id, 132);
    EXPECT_EQ(queue.Pop().id, 133);

    // The frame has 236 bytes, so the cuts run from 1 to 235 and fall in the letters, the header,
    // the payload and the CRC in turn. The parser has to carry its state from one call to the
    // next.
    for (std::size_t cut = 1; cut < a.size(); ++cut) {
        EXPECT_FALSE(parser.Feed(a.data(), cut)) << cut;
        EXPECT_TRUE(parser.Feed(a.data() + cut, a.size() - cut)) << cut;
        ASSERT_EQ(std::memcmp(queue.Pop().Bytes(), a.data(), a.size()), 0) << cut;
    }
}

TEST(MessageQueue, FullRingRefusesNewFramesAndKeepsOrder) {
    MessageQueue queue;
    sMessage m{};
    int pushed = 0;
    // One slot of the ring stays empty, so of QUEUE_SLOTS + 3 pushes four are refused. The number
    // in p1 shows that the refused ones are the newest and that the others come out in order.
    for (std::uint32_t i = 0; i < QUEUE_SLOTS + 3; ++i) {
        BuildFrame(m, 0, 100, nullptr, 0, i, 0, 0);
        pushed += queue.Push(m) ? 1 : 0;
    }
    EXPECT_EQ(pushed, static_cast<int>(QUEUE_SLOTS) - 1);
    for (int i = 0; i < pushed; ++i) EXPECT_EQ(queue.Pop().p1, static_cast<std::uint32_t>(i));
    EXPECT_TRUE(queue.IsEmpty());
}

}  // namespace
