/*
 * Tests how the link sends frames and waits for answers, with FakeLink on a FakeWire so that a
 * six-second time-out costs no real time. A test queues the recorder's bytes beforehand or lets
 * the recorder callback answer each write, then calls the link and checks the result, the frames
 * written and the time that passed on the wire. Tables of cases build their own wire and link for
 * each case, because clock, queue and written frames would otherwise carry over.
 */
#include "core/link/uart_connection.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/link/fakes.h"
#include "core/link/messages.h"

namespace {

struct LinkTest : ::testing::Test {
    FakeWire wire;
    FakeLink link{wire};

    // The recorder acknowledges every frame it gets.
    void AckEverything() {
        // Arrive without a time makes the ACK readable at once, so the wait for it takes no clock
        // time.
        wire.recorder = [this](const sMessage&) { wire.Arrive(FrameBytes(0, ACK, 0, 0)); };
    }
};

TEST_F(LinkTest, SendWritesTheFrameWithTheOutgoingSerial) {
    // Sent before a recorder serial is set, so the frame carries serial 0 and matches the example
    // bytes below.
    link.Send(CONNECT, 0, 1, 2);
    link.SetRecorderSerial(0x12345);
    link.Send(GET_DEVICE_INFO, link.RecorderSerial(), 0, 0);

    ASSERT_EQ(wire.written.size(), 2u);
    const std::vector<std::uint8_t> example = {0x58, 0x59, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                               0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x6D};
    const sMessage& first = wire.written[0].frame;
    EXPECT_EQ(std::vector<std::uint8_t>(first.Bytes(), first.Bytes() + first.FrameLength()),
              example);
    const sMessage& second = wire.written[1].frame;
    // The frame header has room for 16 bits, so 0x12345 goes out as 0x2345, while p1 carries the
    // full number.
    EXPECT_EQ(second.sn, 0x2345);
    EXPECT_EQ(second.p1, 0x12345u);
    EXPECT_EQ(link.SerialNumber(), 0x2345);
    EXPECT_EQ(link.OutgoingSerial(), 0x2345);
}

TEST_F(LinkTest, ReplyAlreadyInTheRingIsReturnedWithoutReading) {
    const auto earlier = FrameBytes(3, GET_DEVICE_INFO, 9, 0);
    // Puts a whole frame into the ring without using the wire, so a read or a moved clock would
    // show that WaitReply went past the ring.
    link.Parser().Feed(earlier);

    const sMessage* reply = link.WaitReply();

    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->id, GET_DEVICE_INFO);
    EXPECT_EQ(reply->p1, 9u);
    EXPECT_EQ(wire.reads, 0u);
    EXPECT_EQ(wire.nowMs, 0u);
    EXPECT_TRUE(link.Queue().IsEmpty());
}

TEST_F(LinkTest, TimeOutIsSixSecondsOnTheInjectedClock) {
    struct Case {
        const char* name;
        std::uint64_t startMs;
        std::optional<std::uint64_t> replyAfterMs;
        bool answered;
        std::uint64_t endMs;  // relative to the start
        std::optional<std::uint64_t> lostAfterMs = {};
    };
    // The second case starts five units below the top of the 32-bit clock, so its deadline lies
    // beyond the wrap. In the last case the reply and the loss fall on the same moment, and the
    // reply wins because waiting bytes are read before the port counts as gone.
    const Case cases[] = {
        {"no reply", 0, {}, false, 6000},
        {"no reply across a clock wrap", (0xFFFFFFFFull - 5) * CLOCK_UNIT_MS, {}, false, 6000},
        {"reply just before the deadline", 0, 5990, true, 5990},
        {"reply at the deadline is too late", 0, 6000, false, 6000},
        {"port gone: no wait for the time-out", 0, {}, false, 1000, 1000},
        {"a reply read before the port went is taken", 0, 100, true, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWire w;
        FakeLink l{w};
        w.nowMs = c.startMs;
        // Loss and reply are given relative to the case's start, since the wrap case begins far
        // from zero.
        if (c.lostAfterMs) w.lostAtMs = c.startMs + *c.lostAfterMs;
        if (c.replyAfterMs)
            w.Arrive(FrameBytes(0, CONNECTED, CONNECT, 77), c.startMs + *c.replyAfterMs);

        const sMessage* reply = l.Request(CONNECT, 0, 1, 2, CONNECTED, CONNECTED_P1);

        EXPECT_EQ(reply != nullptr, c.answered);
        EXPECT_EQ(w.nowMs - c.startMs, c.endMs);
        // Idle reads are spaced by short waits, never a busy loop.
        EXPECT_LE(l.longestIdleWaitMs, IDLE_WAIT_MAX_MS);
        // Allows one read for each full idle wait and two more for the start and the end.
        EXPECT_LE(w.reads, c.endMs / IDLE_WAIT_MAX_MS + 2);
    }
}

TEST_F(LinkTest, FrameSplitOverSeveralReadsIsAssembled) {
    auto bytes = FrameBytes(0, ACK, 1, 2);
    // A read gets bytes of one chunk at most, so the 24 bytes come as 5, 18 and 1, and the frame
    // is complete only with the last byte at 300 ms.
    wire.Arrive({bytes.begin(), bytes.begin() + 5}, 100);
    wire.Arrive({bytes.begin() + 5, bytes.end() - 1}, 200);
    wire.Arrive({bytes.end() - 1, bytes.end()}, 300);

    const sMessage* reply = link.WaitReply();

    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->id, ACK);
    EXPECT_EQ(wire.nowMs, 300u);
}

TEST_F(LinkTest, RequestMatchesIdAndFirstParameter) {
    struct Case {
        std::uint8_t replyId;
        std::uint32_t replyP1;
        std::uint8_t expectedId;
        std::uint32_t expectedP1;
        bool matches;
    };
    // ANY_P1 accepts whatever the reply carries, here 4711. In the second case the id fits but p1
    // does not; in the fourth it is the other way round.
    const Case cases[] = {
        {CONNECTED, 120, CONNECTED, 120, true},
        {CONNECTED, 5, CONNECTED, 120, false},
        {ACK, 4711, ACK, ANY_P1, true},
        {GET_DEVICE_INFO, 120, CONNECTED, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.replyId) << " p1=" << c.replyP1);
        FakeWire w;
        FakeLink l{w};
        w.Arrive(FrameBytes(0, c.replyId, c.replyP1, 0));

        const sMessage* reply = l.Request(CONNECT, 0, 1, 2, c.expectedId, c.expectedP1);

        EXPECT_EQ(reply != nullptr, c.matches);
        EXPECT_EQ(w.nowMs, 0u);  // a reply that does not match ends the wait too
        EXPECT_TRUE(l.Queue().IsEmpty());
    }
}

TEST_F(LinkTest, SendWithAckTellsAckOtherAndNone) {
    struct Case {
        std::optional<std::uint8_t> replyId;
        int expected;
    };
    // The result is 1 for an ACK, 2 for another frame and 0 for silence until the time-out, which
    // passes on the fake clock.
    const Case cases[] = {{ACK, 1}, {GET_DEVICE_INFO, 2}, {CONNECTED, 2}, {{}, 0}};
    for (const auto& c : cases) {
        FakeWire w;
        FakeLink l{w};
        // The answer is on the wire before the request is written, so input that is already
        // waiting is taken as the answer.
        if (c.replyId) w.Arrive(FrameBytes(0, *c.replyId, 0, 0));
        const std::uint8_t payload[3] = {1, 2, 3};

        EXPECT_EQ(l.SendWithAck(SET_DEVICE_CONFIG, payload, sizeof payload, 1, 0), c.expected);

        ASSERT_EQ(w.written.size(), 1u);
        const sMessage& sent = w.written[0].frame;
        EXPECT_EQ(sent.size, 3);
        EXPECT_EQ(sent.p3, 0u);
        EXPECT_EQ(CheckFrame(sent.Bytes(), sent.FrameLength()), FRAME_OK);
    }
}

TEST_F(LinkTest, UploadSendsOneOrTwoParts) {
    struct Part {
        std::uint32_t p1, p2;
        std::size_t offset, size;
    };
    struct Case {
        std::size_t length;
        std::vector<Part> parts;
        std::vector<std::uint32_t> pauses;
    };
    // p1 is the number of parts and p2 the index of the part, from 0. 1268 bytes become 1024 and
    // 244 with a pause between them, while exactly MAX_PAYLOAD still goes as one part without a
    // pause.
    const Case cases[] = {
        {60, {{1, 0, 0, 60}}, {}},
        {MAX_PAYLOAD, {{1, 0, 0, MAX_PAYLOAD}}, {}},
        {1268, {{2, 0, 0, 1024}, {2, 1, 1024, 244}}, {UPLOAD_PART_PAUSE_MS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        FakeWire w;
        FakeLink l{w};
        w.recorder = [&w](const sMessage&) { w.Arrive(FrameBytes(0, ACK, 0, 0)); };
        std::vector<std::uint8_t> data(c.length);
        std::iota(data.begin(), data.end(), std::uint8_t{7});

        EXPECT_EQ(l.Upload(SET_DECL_A, data.data(), data.size()), 1);

        ASSERT_EQ(w.written.size(), c.parts.size());
        EXPECT_EQ(l.pauses, c.pauses);
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            const sMessage& sent = w.written[i].frame;
            EXPECT_EQ(sent.id, SET_DECL_A);
            EXPECT_EQ(sent.p1, c.parts[i].p1);
            EXPECT_EQ(sent.p2, c.parts[i].p2);
            ASSERT_EQ(sent.size, c.parts[i].size);
            EXPECT_EQ(0, std::memcmp(sent.payload, data.data() + c.parts[i].offset, sent.size));
        }
        if (c.parts.size() == 2) {
            // The ACK is there at once, so the distance between the two writes is the pause alone.
            EXPECT_EQ(w.written[1].atMs - w.written[0].atMs, 100u);
        }
    }
}

TEST_F(LinkTest, UploadResultIsTheLastPart) {
    int part = 0;
    wire.recorder = [&](const sMessage&) {
        // The first part gets an ACK and the second another frame, so the result 2 can only come
        // from the second.
        wire.Arrive(FrameBytes(0, part++ == 0 ? ACK : GET_DECL_A, 0, 0));
    };
    std::vector<std::uint8_t> data(DECLARATION_SIZE);
    EXPECT_EQ(link.Upload(SET_DECL_B, data.data(), data.size()), 2);

    // A first part left unanswered does not stop the second.
    FakeWire silentFirst;
    FakeLink other{silentFirst};
    int seen = 0;
    silentFirst.recorder = [&](const sMessage&) {
        // Only the second write is answered. The first part waits out its time-out, and the upload
        // goes on all the same.
        if (seen++ == 1) silentFirst.Arrive(FrameBytes(0, ACK, 0, 0));
    };
    EXPECT_EQ(other.Upload(SET_DECL_B, data.data(), data.size()), 1);
    EXPECT_EQ(silentFirst.written.size(), 2u);
}

TEST_F(LinkTest, OversizedUploadWritesNothing) {
    // With a recorder that acknowledges everything, a frame that went out would give 1. Since 0
    // also stands for no answer, the empty `written` settles that nothing was sent.
    AckEverything();
    std::vector<std::uint8_t> data(MAX_UPLOAD_SIZE + 1);
    EXPECT_EQ(link.Upload(SET_DECL_A, data.data(), data.size()), 0);
    EXPECT_EQ(link.SendWithAck(SET_DECL_A, data.data(), MAX_PAYLOAD + 1, 1, 0), 0);
    EXPECT_TRUE(wire.written.empty());
}

TEST_F(LinkTest, SendRepeatedStopsAtTheFirstQueuedFrame) {
    sMessage frame{};
    BuildFrame(frame, 0, CONNECT, nullptr, 0, 0, 1, 2);

    EXPECT_EQ(link.SendRepeated(frame, 3), 0);
    EXPECT_EQ(wire.written.size(), 3u);
    // Every try waits its full REPEAT_REPLY_WAIT, counted in clock units, and so does the last
    // one.
    EXPECT_EQ(wire.nowMs, 3u * REPEAT_REPLY_WAIT * CLOCK_UNIT_MS);

    FakeWire w;
    FakeLink l{w};
    int writes = 0;
    w.recorder = [&](const sMessage&) {
        // Answers the second of up to five writes. The result 1 says that a frame came, not how
        // many writes it took, and that frame has left the queue afterwards.
        if (++writes == 2) w.Arrive(FrameBytes(0, CONNECTED, CONNECT, 1));
    };
    EXPECT_EQ(l.SendRepeated(frame, 5), 1);
    EXPECT_EQ(w.written.size(), 2u);
    EXPECT_TRUE(l.Queue().IsEmpty());
}

}  // namespace
