/*
 * Runs the connection controller against a simulated wire with its own clock, so reply waits and
 * pauses are checked as exact milliseconds without real time passing. The fixture hangs the link,
 * the port and the controller on that one wire. Frames the controller writes reach a scripted
 * recorder, whose answers are queued as incoming bytes. In the fixture, writes and listener
 * callbacks share one event log, so the tests can check their order against each other. Most tests
 * connect first, wipe the logs, then deliver frames and compare what was logged and written.
 */
#include "core/link/connection_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include <numeric>
#include <string>
#include <vector>

#include "core/link/fakes.h"

namespace {

using Events = std::vector<std::string>;

// The serial is chosen to exceed 16 bits: a frame's sn holds only the low half, 4464, while the
// parameters carry the full 70000. With a smaller serial the two would be equal, and a mix-up of
// them would pass unnoticed.
constexpr std::uint32_t SERIAL = 70000;        // 0x11170
constexpr std::uint16_t SN = SERIAL & 0xFFFF;  // 0x1170 = 4464

// Fills with consecutive values that wrap after 255, so Payload(300, 200) runs 200 to 255 and then
// goes on from 0. Varying bytes make a shifted or misplaced copy show up in a comparison.
std::vector<std::uint8_t> Payload(std::size_t size, std::uint8_t first = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Joins two frames into one burst, as when the port hands over both in a single read. The first
// vector is taken by value, so the caller's frame stays unchanged.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Logs which callback ran and the p1 of its frame, which tells the phase of the transfer: a
// CMD_START file frame gives "file:0", a CMD_END one "file:2".
class RecordingTransfer : public TransferHandler {
public:
    std::vector<std::string> calls;
    void HandleFileList(const sMessage& m) override {
        calls.push_back("list:" + std::to_string(m.p1));
    }
    void HandleGetFile(const sMessage& m) override {
        calls.push_back("file:" + std::to_string(m.p1));
    }
    void ConnectionClosed() override { calls.push_back("closed"); }
};

// The order of the members matters: link and port are built on the wire, and the controller on all
// of them, so wire must be constructed first and destroyed last. The one listener is passed for
// both listener parameters of the controller, which puts all its callbacks into one log.
struct ControllerTest : ::testing::Test {
    FakeWire wire;
    FakeLink link{wire};
    FakePort port{wire};
    FakeListener listener;
    ConnectionController controller{link, port, listener, listener};
    // The recorder's answer to each frame written; every write is also logged among the events.
    std::function<void(const sMessage&)> respond;

    // The write is logged before respond runs, so "sent:" stands ahead of whatever the answer
    // brings about. An empty respond is a recorder that stays silent, and the controller then runs
    // into its timeouts.
    ControllerTest() {
        wire.recorder = [this](const sMessage& m) {
            listener.events.push_back("sent:" + std::to_string(m.id));
            if (respond) respond(m);
        };
    }

    // CONNECTED for the CONNECT frames from the `firstAnswered`-th on (1-based).
    void AnswerConnectFrom(int firstAnswered) {
        // The counter lives in the lambda, so each call of AnswerConnectFrom starts again from
        // zero. The id is tested first, so frames other than CONNECT are not counted. With
        // firstAnswered = 2 the first CONNECT makes seen 1 and gets nothing, the second makes it 2
        // and is answered.
        respond = [this, firstAnswered, seen = 0](const sMessage& m) mutable {
            if (m.id == CONNECT && ++seen >= firstAnswered)
                wire.Arrive(FrameBytes(SN, CONNECTED, CONNECTED_P1, SERIAL));
        };
    }

    // Brings the controller to the connected state and wipes what the handshake left in the logs,
    // so a test sees only its own events and frames. The clock is not set back, so later times
    // have to be compared with a start value. A failed assertion here leaves only this helper,
    // before the clearing, and the test itself goes on.
    void ConnectAndForget() {
        AnswerConnectFrom(1);
        ASSERT_TRUE(controller.Connect("ttyUSB0", "115200"));
        respond = nullptr;
        listener.events.clear();
        wire.written.clear();
        link.pauses.clear();
    }

    // A frame from the recorder, read by one data-arrived notification.
    bool Deliver(std::vector<std::uint8_t> bytes) {
        // The bytes must be queued before the notification, which reads what is there. The result
        // is true when a further whole frame still waits in the ring, and false when nothing or
        // only part of a frame is left.
        wire.Arrive(std::move(bytes));
        return controller.OnDataArrived();
    }
};

TEST_F(ControllerTest, ConnectAnsweredAtTheSecondAttempt) {
    AnswerConnectFrom(2);

    EXPECT_TRUE(controller.Connect("ttyUSB0", "115200"));

    // The order is the point: the ACK (100) goes out before the listener hears "connected", and
    // the device info request (130) comes last, after both panes have been set.
    EXPECT_EQ(listener.events,
              (Events{"pane0:Openning comm port [ttyUSB0 / 115200 ] ...", "sent:120", "sent:120",
                      "sent:100", "connected", "pane0:Flight Recorder connected : serial number ",
                      "pane1:", "sent:130"}));
    // Only deliberate pauses are listed here; the wait for the missing first reply shows in the
    // write times below.
    EXPECT_EQ(link.pauses,
              (std::vector<std::uint32_t>{CONNECT_RETRY_PAUSE_MS, DEVICE_INFO_PAUSE_MS}));
    ASSERT_EQ(wire.written.size(), 4u);
    // The first CONNECT waits its full 6000 ms for a reply, then the 500 ms retry pause follows,
    // so the second one is written 6500 ms after the first.
    EXPECT_EQ(wire.written[1].atMs - wire.written[0].atMs, 6000u + 500u);
    const sMessage& ack = wire.written[2].frame;
    EXPECT_EQ(ack.sn, SN);
    EXPECT_EQ(ack.p1, SERIAL);
    EXPECT_EQ(ack.p2, 2u);
    EXPECT_EQ(ack.p3, 3u);
    // The device info request carries the full 32-bit serial in p1 and follows the ACK by a pause
    // of 100 ms.
    EXPECT_EQ(wire.written[3].frame.p1, SERIAL);
    EXPECT_EQ(wire.written[3].atMs - wire.written[2].atMs, 100u);
    EXPECT_EQ(port.opened, (std::vector<std::string>{"ttyUSB0"}));
    EXPECT_EQ(port.bauds, (std::vector<std::uint32_t>{115200}));
    EXPECT_TRUE(controller.IsConnected());
    EXPECT_TRUE(controller.IsPortOpen());
    EXPECT_EQ(link.State(), LINK_CONNECTED);
    EXPECT_EQ(link.RecorderSerial(), SERIAL);
}

// Two unanswered attempts are the limit. The clock ends at 6000 + 500 + 6000 = 12500 ms, which
// also shows that no pause follows the last attempt. The port is closed again, so a later Connect
// starts from idle.
TEST_F(ControllerTest, ConnectWithoutAnswerClosesThePort) {
    EXPECT_FALSE(controller.Connect("ttyUSB0", "115200"));

    EXPECT_EQ(listener.events,
              (Events{"pane0:Openning comm port [ttyUSB0 / 115200 ] ...", "sent:120", "sent:120",
                      "pane0:Flight Recorder not responding !!!",
                      "failed:Flight Recorder not responding !!!"}));
    EXPECT_EQ(wire.nowMs, 6000u + 500u + 6000u);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(controller.IsPortOpen());
    EXPECT_FALSE(controller.IsConnected());
    EXPECT_EQ(link.State(), LINK_IDLE);
}

// Both names are tried, and the reason must come from the more telling of the two results. A
// NotFound gives way to any other result, and a denied permission outranks OtherError. The text
// names the path that gave the chosen result: "denied as chosen" speaks of ttyS7, "denied under
// /dev" of /dev/ttyS7.
TEST_F(ControllerTest, ConnectThatCannotOpenThePortSaysWhy) {
    const std::string dialout =
        ": add your user to the 'dialout' group (sudo usermod -aG dialout $USER) and log in again";
    struct Case {
        const char* name;
        PortOpenResult asChosen, underDev;
        std::string reason;
    };
    // The name as chosen may miss a device that its /dev/ form reaches, and the other way round.
    const Case cases[] = {
        {"missing", PortOpenResult::NotFound, PortOpenResult::NotFound, "No such device: ttyS7"},
        {"busy", PortOpenResult::NotFound, PortOpenResult::Busy,
         "/dev/ttyS7 is busy: another program has opened or locked it"},
        {"denied under /dev", PortOpenResult::NotFound, PortOpenResult::PermissionDenied,
         "Permission denied on /dev/ttyS7" + dialout},
        {"denied as chosen", PortOpenResult::PermissionDenied, PortOpenResult::OtherError,
         "Permission denied on ttyS7" + dialout},
        {"not a serial port", PortOpenResult::OtherError, PortOpenResult::NotFound,
         "ttyS7 could not be opened as a serial port"},
    };
    // Each case gets its own wire, link, port and controller, so its event list starts empty and
    // can be compared as a whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWire w;
        FakeLink l{w};
        FakePort p{w};
        FakeListener out;
        ConnectionController controller{l, p, out, out};
        p.openResults = {{"ttyS7", c.asChosen}, {"/dev/ttyS7", c.underDev}};

        EXPECT_FALSE(controller.Connect("ttyS7", "9600"));

        // The program's own texts stand as they are; the reason comes beneath them in the box.
        const std::string error = "ERROR openning COM port [ttyS7 / 9600] ...";
        // The reason goes to the debug log before the error reaches the pane. The "failed:" event
        // joins both texts with a bar, while the pane shows the error alone.
        EXPECT_EQ(out.events, (Events{"pane0:Openning comm port [ttyS7 / 9600 ] ...",
                                      "debug:" + c.reason, "pane0:" + error,
                                      "failed:" + error + "|" + c.reason}));
        // The /dev/ form is tried even when the first name was denied rather than missing. Nothing
        // is written, because no CONNECT may go out without an open port.
        EXPECT_EQ(p.opened, (std::vector<std::string>{"ttyS7", "/dev/ttyS7"}));
        EXPECT_TRUE(w.written.empty());
        EXPECT_FALSE(controller.IsPortOpen());
    }
}

TEST_F(ControllerTest, ConnectRetriesUnderDevAndSetsOnlyKnownRates) {
    struct Case {
        const char* baud;
        std::vector<std::uint32_t> setUp;
    };
    // The rate has to match a known one exactly. "1200", "115200 " with its trailing space and the
    // empty text are not recognised: no rate is set on the port, yet the connection still goes
    // ahead.
    const Case cases[] = {
        {"9600", {9600}}, {"256000", {256000}}, {"1200", {}}, {"115200 ", {}}, {"", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        FakeWire w;
        FakeLink l{w};
        FakePort p{w};
        FakeListener out;
        ConnectionController controller{l, p, out, out};
        p.openResults = {{"ttyACM0", PortOpenResult::NotFound}};
        // Every frame is answered with CONNECTED, so the first attempt succeeds and only the
        // port's calls differ from case to case.
        w.recorder = [&w](const sMessage&) {
            w.Arrive(FrameBytes(SN, CONNECTED, CONNECTED_P1, SERIAL));
        };

        EXPECT_TRUE(controller.Connect("ttyACM0", c.baud));
        EXPECT_EQ(p.opened, (std::vector<std::string>{"ttyACM0", "/dev/ttyACM0"}));
        EXPECT_EQ(p.bauds, c.setUp);
    }
}

// An empty port name ends the attempt before anything else happens: no pane text, no try at
// opening, just the message box.
TEST_F(ControllerTest, ConnectWithoutPortAsksForOne) {
    EXPECT_FALSE(controller.Connect("", "115200"));
    EXPECT_EQ(listener.events, (Events{"box:Select COM port !"}));
    EXPECT_TRUE(port.opened.empty());
}

TEST_F(ControllerTest, FrameFromAnotherRecorderIsRejected) {
    ConnectAndForget();

    // The payload has the full 312 bytes of a device info record, so the wrong sn, 4465 instead of
    // 4464, is the only ground for refusal. The frame is 336 bytes long, 24 more than its payload.
    // A rejected frame is logged but gets no ACK.
    EXPECT_FALSE(Deliver(FrameBytes(SN + 1, GET_DEVICE_INFO, 0, 0, 0, Payload(312))));

    EXPECT_EQ(listener.events,
              (Events{"debug:Bytes arrived 336", "debug:Bytes arrived 336\n",
                      "debug:Message rec: ID=130 p1=0 p2=0 size=312\n",
                      "debug:Recv message 130 rejected !!! Wrong serial num 4464 msg->sn=4465\n"}));
    EXPECT_TRUE(wire.written.empty());
}

// One byte too few, 311, means the record is not shown, while surplus bytes up to 400 do no harm.
// The frame is acknowledged in each case, even when its record is not used.
TEST_F(ControllerTest, DeviceInfoIsShownFrom312Bytes) {
    struct Case {
        std::size_t size;
        bool shown;
    };
    for (const Case c : {Case{311, false}, Case{312, true}, Case{400, true}}) {
        SCOPED_TRACE(c.size);
        FakeWire w;
        FakeLink l{w};
        FakePort p{w};
        FakeListener out;
        ConnectionController controller{l, p, out, out};
        // Puts the link into the state a handshake would leave it in, without the events and
        // frames of a Connect.
        l.SetRecorderSerial(SERIAL);
        l.SetState(LINK_CONNECTED);
        std::vector<std::uint8_t> payload(c.size, 'x');
        const char serialText[] = "K5-0042";  // longer than its 5-byte field
        std::memcpy(payload.data() + offsetof(sDeviceInfo, serialNumber), serialText,
                    sizeof serialText);
        // Both bytes of the version are set, low byte first. The 'x' filling would otherwise leave
        // 0x78 in the high byte and the value would not read as 7.
        payload[offsetof(sDeviceInfo, hardwareVersion)] = 7;
        payload[offsetof(sDeviceInfo, hardwareVersion) + 1] = 0;
        w.Arrive(FrameBytes(SN, GET_DEVICE_INFO, 0, 0, 0, payload));

        controller.OnDataArrived();

        Events expected = {"debug:Recv message GET_DEVICE_INFO"};
        if (c.shown)
            expected.insert(
                expected.end(),
                {"info", "pane0:Flight Recorder connected : serial number K5-0042"});
        // The first three events are the two "Bytes arrived" lines and the "Message rec" line that
        // come with each delivery. The ACK does not appear here, since this local wire has no
        // recorder hook that logs writes; it is checked in w.written instead.
        EXPECT_EQ(std::vector<std::string>(out.events.begin() + 3, out.events.end()), expected);
        ASSERT_EQ(w.written.size(), 1u);
        EXPECT_EQ(w.written[0].frame.id, ACK);
        EXPECT_EQ(controller.DeviceSerialText(), c.shown ? "K5-0042" : "");
        if (c.shown) {
            EXPECT_EQ(out.deviceInfo->hardwareVersion, 7);
        }
    }
}

// The record is 60 bytes long. A payload of 59 is logged and acknowledged but not passed on; one
// of 70 is passed on with its last 10 bytes cut off. So two ACKs go out, but there is one "config"
// event and one pane text.
TEST_F(ControllerTest, DeviceConfigNeedsAWholeRecord) {
    ConnectAndForget();
    const auto record = Payload(70, 9);

    Deliver(FrameBytes(SN, GET_DEVICE_CONFIG, 0, 0, 0, {record.data(), 59}));
    Deliver(FrameBytes(SN, GET_DEVICE_CONFIG, 0, 0, 0, record));

    EXPECT_EQ(listener.EventsStartingWith("debug:Recv "),
              (Events{"message GET_DEVICE_CONFIG payloadSize=59 sizeof(VtmConfig)=60",
                      "message GET_DEVICE_CONFIG payloadSize=70 sizeof(VtmConfig)=60"}));
    EXPECT_EQ(listener.EventsStartingWith("config"), (Events{""}));
    EXPECT_EQ(listener.config, std::vector<std::uint8_t>(record.begin(), record.begin() + 60));
    EXPECT_EQ(listener.EventsStartingWith("pane1:"), (Events{"FR settings received."}));
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{ACK, ACK}));
}

// In these frames p1 is the number of parts and p2 the index of this one. Part 0 brings 1024 bytes
// and part 1 the remaining 244, which makes a record of 1268; the last 56 of the 300 bytes sent
// here are dropped. The pane text appears for each part, but the record is handed on only after
// the second.
TEST_F(ControllerTest, DeclarationIsAssembledFromTwoParts) {
    struct Case {
        std::uint8_t id;
        char letter;
        const char* paneText;
    };
    const Case cases[] = {{GET_DECL_A, 'A', "Declaration of Task A received from FR "},
                          {GET_DECL_B, 'B', "Declaration of Task B received from FR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        ConnectAndForget();
        const auto part0 = Payload(1024, 3);
        const auto part1 = Payload(300, 200);  // longer than the 244 bytes left in the record

        Deliver(FrameBytes(SN, c.id, 2, 0, 5, part0));
        EXPECT_TRUE(listener.EventsStartingWith("decl:").empty());
        Deliver(FrameBytes(SN, c.id, 2, 1, 5, part1));

        const std::string name = c.letter == 'A' ? "GET_DECL_A" : "GET_DECL_B";
        EXPECT_EQ(listener.EventsStartingWith("debug:Recv message "),
                  (Events{name + " p1=2 p2=0 p3=5", name + " p1=2 p2=1 p3=5"}));
        EXPECT_EQ(listener.EventsStartingWith("decl:"), (Events{std::string(1, c.letter)}));
        EXPECT_EQ(listener.EventsStartingWith("pane1:"), (Events{c.paneText, c.paneText}));
        auto expected = part0;
        expected.insert(expected.end(), part1.begin(), part1.begin() + 244);
        EXPECT_EQ(listener.declaration, expected);
        // The record is handed on before the ACK that lets the recorder go on.
        const auto& e = listener.events;
        // Searching from the back, base() gives the place just behind the last ACK. If that ACK is
        // event 7, base() is 8, so a "decl:" at 8 or later fails. A missing "decl:" fails too,
        // since find then returns the end.
        EXPECT_LT(std::find(e.begin(), e.end(), "decl:" + std::string(1, c.letter)),
                  std::find(e.rbegin(), e.rend(), "sent:100").base());
        EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{ACK, ACK}));
    }
}

// The frame claims to be part 1 of a single part. Only a count of 2 is assembled, so no record is
// handed on, though the pane text and the ACK still come.
TEST_F(ControllerTest, DeclarationWithOtherPartCountChangesNothing) {
    ConnectAndForget();
    Deliver(FrameBytes(SN, GET_DECL_A, 1, 1, 0, Payload(244)));
    EXPECT_TRUE(listener.EventsStartingWith("decl:").empty());
    EXPECT_EQ(listener.EventsStartingWith("pane1:"),
              (Events{"Declaration of Task A received from FR "}));
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{ACK}));
}

// After an upload the record is asked for again; a part of that answer spoilt on the line must
// not leave the other part paired with one kept from an answer before.
TEST_F(ControllerTest, ADeclarationIsBothPartsOfOneAnswerToTheLatestRequest) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // "request", "0" / "1" a part, "short0" / "short1"
        const char* outcome;
    };
    // In the second case the first answer gives "decl:A". The new request then voids the part 0
    // kept from it, so the lone part 1 that follows is reported as incomplete. A part that is one
    // byte short counts as lost.
    const Case cases[] = {
        {"both parts", {"request", "0", "1"}, "decl:A"},
        {"part 0 lost after an earlier answer",
         {"request", "0", "1", "request", "1"},
         "incomplete:A"},
        {"part 0 of an answer before the request",
         {"request", "0", "request", "1"},
         "incomplete:A"},
        {"part 0 too short for its place", {"request", "short0", "1"}, "incomplete:A"},
        {"part 1 too short for its place", {"request", "0", "short1"}, "incomplete:A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectAndForget();
        // Each request raises the number and each part is filled with it: after two requests the
        // parts hold 2s. A record mixed from two answers would therefore contain both 1s and 2s.
        std::uint8_t answer = 0;  // the answers differ in every byte
        for (const std::string& step : c.steps) {
            if (step == "request") {
                controller.RequestDeclaration('A');
                ++answer;
                continue;
            }
            // The last character gives the part for "1" as well as for "short1". The sizes come
            // out as 1024 and 244, or 1023 and 243 for the short ones.
            const bool second = step.back() == '1';
            const std::size_t size = (second ? 244 : 1024) - (step.starts_with("short") ? 1 : 0);
            Deliver(FrameBytes(SN, GET_DECL_A, 2, second ? 1 : 0, 0,
                               std::vector<std::uint8_t>(size, answer)));
        }
        const Events& outcomes = listener.events;
        // Looks from the back, because a sequence with two answers may log an earlier "decl:A"
        // that is not the outcome in question.
        const auto last = std::find_if(outcomes.rbegin(), outcomes.rend(), [](const auto& e) {
            return e.starts_with("decl:") || e.starts_with("incomplete:");
        });
        ASSERT_NE(last, outcomes.rend());
        EXPECT_EQ(*last, c.outcome);
        if (*last == "decl:A") {
            EXPECT_EQ(listener.declaration, std::vector<std::uint8_t>(DECLARATION_SIZE, answer));
        } else {
            EXPECT_EQ(listener.EventsStartingWith("pane1:").back(),
                      "Declaration of Task A incomplete: a part was lost on the line");
        }
        // Every part is acknowledged, so that the recorder goes on.
        EXPECT_EQ(wire.WrittenIds().back(), ACK);
    }
}

// Two whole frames come in one burst, but a notification dispatches just one and returns true to
// say that it must be called again. Both frames give a part count of 1, so neither starts a
// declaration and only the debug lines and ACKs count.
TEST_F(ControllerTest, OneFramePerNotification) {
    ConnectAndForget();
    const auto first = FrameBytes(SN, GET_DECL_B, 1, 0);
    const auto second = FrameBytes(SN, GET_DECL_A, 1, 0);

    EXPECT_TRUE(Deliver(Concat(first, second)));
    EXPECT_EQ(listener.EventsStartingWith("debug:Recv message GET_DECL_"),
              (Events{"B p1=1 p2=0 p3=0"}));
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{ACK}));

    // The next notification finds no bytes but takes the frame that waited in the ring.
    EXPECT_FALSE(controller.OnDataArrived());
    EXPECT_EQ(listener.EventsStartingWith("debug:Recv message GET_DECL_"),
              (Events{"B p1=1 p2=0 p3=0", "A p1=1 p2=0 p3=0"}));
    // The two lines are those of the first delivery. A notification that finds no new bytes logs
    // none.
    EXPECT_EQ(listener.EventsStartingWith("debug:Bytes arrived").size(), 2u);
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{ACK, ACK}));
    EXPECT_FALSE(controller.OnDataArrived());
}

TEST_F(ControllerTest, PartialFrameBehindTheDispatchedOneIsDropped) {
    ConnectAndForget();
    const auto first = FrameBytes(SN, GET_DECL_B, 1, 0);
    const auto second = FrameBytes(SN, GET_DECL_A, 1, 0);

    // Ten bytes of the second frame come in behind the first and are discarded once that one is
    // dispatched. The rest, delivered next, has no frame start of its own, so GET_DECL_A never
    // shows up.
    EXPECT_FALSE(Deliver(Concat(first, {second.begin(), second.begin() + 10})));
    EXPECT_FALSE(Deliver({second.begin() + 10, second.end()}));

    EXPECT_EQ(listener.EventsStartingWith("debug:Recv message GET_DECL_"),
              (Events{"B p1=1 p2=0 p3=0"}));
}

TEST_F(ControllerTest, FileFrameReadWithTheRequestReplyIsDispatchedLater) {
    ConnectAndForget();
    RecordingTransfer transfer;
    controller.SetTransferHandler(&transfer);
    // The recorder acknowledges GET_FILE and sends the file's first frame in the same burst.
    respond = [this](const sMessage& m) {
        if (m.id == GET_FILE)
            wire.Arrive(Concat(FrameBytes(SN, ACK, 0, 0),
                               FrameBytes(SN, GET_FILE, CMD_START, 5000, 0, Payload(8))));
    };

    // The request takes only the ACK as its reply. The file frame read along with it must stay in
    // the ring for the next notification; were it thrown away, the transfer would lose its first
    // block.
    ASSERT_NE(link.Request(GET_FILE, SERIAL, 0, 0, ACK, ANY_P1), nullptr);
    EXPECT_FALSE(controller.OnDataArrived());

    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"file:0"}));
}

TEST_F(ControllerTest, TransferFramesGoToTheHandlerOrNowhere) {
    ConnectAndForget();
    // Without a handler the frame is dropped and not kept for later: the single "list:0" below
    // comes from the second FILE_LIST. The last frame carries a foreign sn and is refused before
    // it reaches the handler.
    Deliver(FrameBytes(SN, FILE_LIST, CMD_START, 3));
    EXPECT_TRUE(wire.written.empty());  // nobody to build the list: no ACK either

    RecordingTransfer transfer;
    controller.SetTransferHandler(&transfer);
    Deliver(FrameBytes(SN, FILE_LIST, CMD_START, 3));
    Deliver(FrameBytes(SN, GET_FILE, CMD_END, 0));
    Deliver(FrameBytes(SN + 1, GET_FILE, CMD_NORMAL, 0));
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"list:0", "file:2"}));
}

// With p2 zero, the serial is taken from the frame's sn, 0x0ABC = 2748. The pane shows it in base
// 36: 2 * 1296 + 4 * 36 + 12 gives "24C". Unlike after Connect, no device info request follows the
// ACK.
TEST_F(ControllerTest, UnaskedConnectedIdentifiesTheRecorderWhileIdle) {
    Deliver(FrameBytes(0x0ABC, CONNECTED, 5, 0));

    EXPECT_EQ(
        std::vector<std::string>(listener.events.begin() + 3, listener.events.end()),
        (Events{"sent:100", "pane0:Flight Recorder connected : Serial number: 24C", "pane1:"}));
    EXPECT_EQ(wire.written[0].frame.sn, 0x0ABC);
    EXPECT_EQ(wire.written[0].frame.p1, 0x0ABCu);
    EXPECT_TRUE(controller.IsConnected());
    EXPECT_EQ(link.State(), LINK_CONNECTED);

    // Once connected, CONNECTED is ignored.
    Deliver(FrameBytes(0x0ABC, CONNECTED, 5, 0));
    EXPECT_EQ(wire.written.size(), 1u);
}

// The recorder gets DISCONNECT (125) and a full reply wait of 6000 ms before the port closes, and
// the transfer handler is told that its connection is gone. A second call only repeats the pane
// text and sends nothing.
TEST_F(ControllerTest, DisconnectTellsTheRecorderAndResets) {
    ConnectAndForget();
    RecordingTransfer transfer;
    controller.SetTransferHandler(&transfer);

    controller.Disconnect();

    EXPECT_EQ(listener.events, (Events{"pane0:Disconnected...", "sent:125", "pane1:",
                                       "disconnected:requested"}));
    const sMessage& bye = wire.written.at(0).frame;
    EXPECT_EQ(bye.p1, 0u);
    EXPECT_EQ(bye.p2, 1u);
    EXPECT_EQ(bye.p3, 2u);
    EXPECT_EQ(wire.nowMs - wire.written[0].atMs, 6000u);  // waited for a reply that never came
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(controller.IsPortOpen());
    EXPECT_FALSE(controller.IsConnected());
    EXPECT_EQ(link.State(), LINK_IDLE);
    EXPECT_EQ(link.RecorderSerial(), SERIAL);  // kept for the next attempt

    listener.events.clear();
    controller.Disconnect();
    EXPECT_EQ(listener.events, (Events{"pane0:Disconnected..."}));
    EXPECT_EQ(wire.written.size(), 1u);
}

TEST_F(ControllerTest, ConnectAfterTheRecorderVanishedMidTransferIsAnswered) {
    const auto fileFrame = FrameBytes(SN, GET_FILE, CMD_NORMAL, 0, 0, Payload(1000));
    const auto listFrame = FrameBytes(SN, FILE_LIST, CMD_NORMAL, 0, 0, Payload(212));
    struct Case {
        const char* left;
        std::vector<std::uint8_t> bytes;
    };
    // The 100 bytes belong to a frame of 1024, so a reader that kept them would wait for 924 more
    // and swallow the CONNECTED reply. In the other case the first list frame is dispatched and
    // its twin stays in the ring.
    const Case cases[] = {
        // The start of a frame: without a reset it takes the next replies for its payload.
        {"half a frame", {fileFrame.begin(), fileFrame.begin() + 100}},
        // A frame behind the one dispatched: without a reset it is taken for the reply.
        {"a frame in the ring", Concat(listFrame, listFrame)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        ConnectAndForget();
        Deliver(c.bytes);
        // The port is gone only while the loss is reported. Clearing the time brings it back, as
        // when the recorder is plugged in again.
        wire.lostAtMs = wire.nowMs;
        controller.ConnectionLost();
        wire.lostAtMs.reset();

        AnswerConnectFrom(1);
        EXPECT_TRUE(controller.Connect("ttyUSB0", "115200"));
        // Ends the connection so that the next case again starts from idle.
        controller.Disconnect();
    }
}

TEST_F(ControllerTest, LostPortEndsTheConnectionWithoutAWordToTheRecorder) {
    ConnectAndForget();
    RecordingTransfer transfer;
    controller.SetTransferHandler(&transfer);
    wire.lostAtMs = wire.nowMs;
    const std::uint64_t lostAt = wire.nowMs;

    controller.ConnectionLost();

    EXPECT_EQ(listener.events,
              (Events{"debug:Serial port lost: device removed or its other end closed",
                      "pane0:Disconnected...",
                      "pane1:Connection lost: the recorder's port has gone (unplugged?)",
                      "disconnected:lost"}));
    EXPECT_TRUE(wire.written.empty());
    EXPECT_EQ(wire.nowMs, lostAt);  // no wait for a reply
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(controller.IsConnected());
    EXPECT_EQ(link.State(), LINK_IDLE);

    // The same loss reported again, or after Disconnect, changes nothing.
    listener.events.clear();
    // The first report already reset the state, so the second finds nothing to end. The listener
    // thus hears of one loss once, however often it is reported.
    controller.ConnectionLost();
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ControllerTest, EachRequestAsksForWhatItNames) {
    ConnectAndForget();
    const std::uint64_t start = wire.nowMs;
    struct Case {
        const char* what;
        std::function<void(ConnectionController&)> request;
        std::optional<std::uint8_t> id;
    };
    const Case cases[] = {
        {"device info", [](auto& c) { c.RequestDeviceInfo(); }, GET_DEVICE_INFO},
        {"settings", [](auto& c) { c.RequestSettings(); }, GET_DEVICE_CONFIG},
        {"declaration A", [](auto& c) { c.RequestDeclaration('A'); }, GET_DECL_A},
        {"declaration B", [](auto& c) { c.RequestDeclaration('B'); }, GET_DECL_B},
        {"declaration C", [](auto& c) { c.RequestDeclaration('C'); }, {}},
    };
    // A request only writes its frame, with the full serial in p1 and no payload; the answer comes
    // later through a data-arrived notification. A letter other than A or B writes nothing, which
    // the empty id stands for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        wire.written.clear();
        c.request(controller);
        if (!c.id) {
            EXPECT_TRUE(wire.written.empty());
            continue;
        }
        ASSERT_EQ(wire.written.size(), 1u);
        const sMessage& sent = wire.written[0].frame;
        EXPECT_EQ(sent.id, *c.id);
        EXPECT_EQ(sent.p1, SERIAL);
        EXPECT_EQ(sent.p2, 0u);
        EXPECT_EQ(sent.p3, 0u);
        EXPECT_EQ(sent.size, 0);
    }
    EXPECT_EQ(wire.nowMs, start);  // a request never waits
}

TEST_F(ControllerTest, UploadsReportOnlyAnAcknowledgement) {
    ConnectAndForget();
    std::array<std::uint8_t, DEVICE_CONFIG_SIZE> config{};
    std::array<std::uint8_t, DECLARATION_SIZE> declaration{};
    struct Case {
        const char* what;
        std::optional<std::uint8_t> reply;
        int result;
        const char* pane1;
    };
    // The result tells three outcomes apart: 1 for an ACK, 2 for a reply of another kind, 0 for no
    // reply. Only the ACK puts a text in the pane.
    const Case cases[] = {
        {"settings", ACK, 1, "Settings uploaded to FR"},
        {"A", ACK, 1, "Task A declaration uploaded to FR"},
        {"B", ACK, 1, "Task B declaration uploaded to FR"},
        {"settings", GET_DEVICE_CONFIG, 2, nullptr},
        {"A", {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.result));
        listener.events.clear();
        wire.written.clear();
        // Set anew in each round before anything is sent, because the lambda refers to this
        // round's c.
        respond = [&](const sMessage&) {
            if (c.reply) wire.Arrive(FrameBytes(SN, *c.reply, 0, 0));
        };
        const std::string what = c.what;
        const int result = what == "settings" ? controller.SendSettings(config)
                                              : controller.SendDeclaration(what[0], declaration);
        EXPECT_EQ(result, c.result);
        const std::uint8_t id = what == "settings" ? SET_DEVICE_CONFIG
                                : what == "A"      ? SET_DECL_A
                                                   : SET_DECL_B;
        EXPECT_EQ(wire.written.front().frame.id, id);
        EXPECT_EQ(listener.EventsStartingWith("pane1:"), c.pane1 ? Events{c.pane1} : Events{});
    }
}

// The reset comes in two steps: the first sends FACTORY_RESET and leaves the connection up, the
// second sends DISCONNECT and closes. The listener gets "reset" as the reason, distinct from
// "requested" and "lost".
TEST_F(ControllerTest, FactoryResetDisconnectsAndCloses) {
    ConnectAndForget();

    controller.SendFactoryReset();
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{FACTORY_RESET}));
    EXPECT_EQ(wire.written[0].frame.p1, SERIAL);
    EXPECT_TRUE(controller.IsConnected());  // the pause is the caller's

    controller.FinishFactoryReset();
    EXPECT_EQ(wire.WrittenIds(), (std::vector<std::uint8_t>{FACTORY_RESET, DISCONNECT}));
    EXPECT_EQ(listener.events.back(), "disconnected:reset");
    EXPECT_FALSE(controller.IsConnected());
}

}  // namespace
