/*
 * A small HTTP server for tests, listening on the local host and running on a thread of its own. A
 * test queues answers for a path, points the client at BaseUrl and later looks at the recorded
 * requests. MockServerWorker does all socket work on the server's thread and asks NextAnswer what
 * to send; the mutex guards the queues and the request list that both threads use. Calls that
 * touch sockets are passed to the worker's thread, and the caller waits for them to finish.
 */
#include "support/mock_contest_server.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Part of BaseUrl and put in front of the paths given to Queue and RequestsFor, so tests name
// paths without it.
constexpr const char* BASE_PATH = "/v1";
constexpr int TRICKLE_MS = 20;
constexpr qint64 HUGE_PIECE = 64 * 1024;

QByteArray StatusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 422:
            return "Unprocessable Entity";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The value of `name="..."` in a Content-Disposition line.
QByteArray QuotedParameter(const QByteArray& line, const QByteArray& name) {
    // The opening quote is part of the key, so the value starts right behind it and runs to the
    // next quote. A line without the parameter gives an empty result.
    const QByteArray key = name + "=\"";
    const qsizetype start = line.indexOf(key);
    if (start < 0) return {};
    const qsizetype from = start + key.size();
    return line.mid(from, line.indexOf('"', from) - from);
}

}  // namespace

QMap<QString, QString> MockRequest::FormFields() const {
    QMap<QString, QString> fields;
    for (const auto& [key, value] :
         QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded)) {
        // If a name occurs twice, the later value replaces the earlier one.
        fields.insert(key, value);
    }
    return fields;
}

QList<MockRequest::Part> MockRequest::Parts() const {
    QList<Part> parts;
    const QByteArray type = Header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) return parts;
    // 9 is the length of "boundary=".
    QByteArray boundary = type.mid(at + 9);
    // The boundary may be quoted in the header, but the quotes do not appear in the body.
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray separator = "--" + boundary;
    qsizetype from = body.indexOf(separator);
    while (from >= 0) {
        from += separator.size();
        // Two dashes right after the separator mark the end of the whole body, not another part.
        if (body.mid(from, 2) == "--") break;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", from);
        const qsizetype next = body.indexOf("\r\n" + separator, headersEnd);
        // Without the end of its headers or a following separator a part is incomplete, so only
        // the parts before it are returned.
        if (headersEnd < 0 || next < 0) break;
        const QByteArray partHeaders = body.mid(from, headersEnd - from);
        Part part;
        for (const QByteArray& line : partHeaders.split('\n')) {
            if (line.toLower().startsWith("content-disposition")) {
                part.name = QuotedParameter(line, "name");
                part.fileName = QuotedParameter(line, "filename");
            }
        }
        // Skips the 4 bytes of the blank line and stops before the line break that belongs to the
        // separator. With headersEnd at 100 and next at 150 the part holds 46 bytes.
        part.bytes = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Steps over the line break, so `from` is again at the start of a separator, as the top of
        // the loop expects.
        from = next + 2;
    }
    return parts;
}

// Lives on the server's thread: accepts connections, reads whole requests, answers them.
class MockServerWorker : public QObject {
public:
    explicit MockServerWorker(MockContestServer& owner) : owner_(owner) {}

    quint16 Listen() {
        // Created here and not in the constructor, because Listen runs on the server's thread and
        // the constructor does not; the listener has to belong to the thread that uses it.
        server_ = std::make_unique<QTcpServer>();
        // Port 0 lets the system choose a free port, so servers in parallel tests do not collide.
        // A return of 0 reports failure.
        if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
        connect(server_.get(), &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_->serverPort();
    }

    void Stop() { server_.reset(); }

    void Release() {
        // The list is emptied before answering, so each held request is answered once. The pointer
        // is null if the client's socket has been deleted in the meantime.
        for (const auto& [socket, answer] : std::exchange(held_, {})) {
            if (socket) Answer(socket, answer);
        }
    }

private:
    void Read(QTcpSocket* socket) {
        // A request may arrive in several pieces. They collect here per socket, and each call
        // starts over from the beginning of the buffer until the request is complete.
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headersEnd = buffer.indexOf("\r\n\r\n");
        if (headersEnd < 0) return;
        MockRequest request;
        const QList<QByteArray> lines = buffer.left(headersEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // An empty or unreadable length becomes 0, which gives an empty body.
        const qsizetype length = request.Header("content-length").toLongLong();
        // Waits for more data until the whole body is there: with headersEnd at 100 and a length
        // of 20 the buffer needs 124 bytes.
        if (buffer.size() < headersEnd + 4 + length) return;
        request.body = buffer.mid(headersEnd + 4, length);
        // Ends the life of `buffer`, which refers into this map, so the body has to be copied out
        // before.
        buffers_.remove(socket);

        const MockAnswer answer = owner_.NextAnswer(request);
        // Leaves the connection open and forgets the request, so the client has to run into its
        // own timeout. An answer marked `held` differs: it is kept and sent by Release.
        if (answer.kind == MockAnswer::Kind::Hold) return;
        if (answer.kind == MockAnswer::Kind::Drop) {
            socket->abort();
            return;
        }
        if (answer.held) {
            held_.push_back({socket, answer});
            return;
        }
        Answer(socket, answer);
    }

    void Answer(QTcpSocket* socket, const MockAnswer& answer) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                          StatusText(answer.status) + "\r\nContent-Type: application/json\r\n";
        if (!answer.location.isEmpty()) head += "Location: " + answer.location + "\r\n";
        if (answer.kind == MockAnswer::Kind::Reply) {
            socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer.body);
            // Closes only after the written bytes have gone out, unlike abort, which throws them
            // away.
            socket->disconnectFromHost();
            return;
        }
        // Neither of the remaining kinds states a length in advance, so the body is sent in
        // chunks.
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
        if (answer.kind == MockAnswer::Kind::Trickle) {
            // An empty chunk would mean the end of the body, so an empty one is left out.
            if (!answer.body.isEmpty()) socket->write(Chunk(answer.body));
            // The timer belongs to the socket and goes with it when the client leaves. No closing
            // chunk is sent, so the answer stays unfinished for as long as the client listens.
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [this, socket] {
                socket->write(Chunk(" "));
                owner_.drips_.fetchAndAddRelaxed(1);
            });
            drip->start(TRICKLE_MS);
            return;
        }
        // Huge: the next piece goes once the last one left, so the server holds little.
        auto left = std::make_shared<qint64>(answer.size);
        // `left` outlives this call because the connected copy shares it. Above 0 it counts the
        // bytes still to send, at 0 the closing chunk is due, and -1 means done. A size of 100000
        // goes out as 65536, then 34464, then the closing chunk.
        const auto writeMore = [socket, left] {
            if (socket->bytesToWrite() > 0 || *left < 0) return;
            const qint64 piece = std::min<qint64>(*left, HUGE_PIECE);
            socket->write(piece > 0 ? Chunk(QByteArray(piece, ' ')) : QByteArray("0\r\n\r\n"));
            *left = piece > 0 ? *left - piece : -1;
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, writeMore);
        writeMore();
    }

    static QByteArray Chunk(const QByteArray& bytes) {
        // The length is written in hexadecimal, as chunked encoding asks: a piece of 65536 bytes
        // starts with 10000.
        return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    }

    MockContestServer& owner_;
    std::unique_ptr<QTcpServer> server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::vector<std::pair<QPointer<QTcpSocket>, MockAnswer>> held_;
};

MockContestServer::MockContestServer() {
    worker_ = new MockServerWorker(*this);
    // From here on the worker may be touched only on its own thread, hence the blocking calls in
    // the other methods.
    worker_->moveToThread(&thread_);
    thread_.start();
    // Waits until the worker is listening, so port_ is set before the constructor returns and
    // BaseUrl can be used at once.
    QMetaObject::invokeMethod(
        worker_, [this] { port_ = worker_->Listen(); }, Qt::BlockingQueuedConnection);
}

MockContestServer::~MockContestServer() {
    // The worker and its sockets are destroyed on the thread they belong to. This has to happen
    // before quit, because the call needs a running event loop.
    QMetaObject::invokeMethod(
        worker_,
        [this] {
            worker_->Stop();
            delete worker_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void MockContestServer::Release() {
    // Calling this from the server's own thread would block forever, as the thread would wait for
    // itself.
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->Release(); }, Qt::BlockingQueuedConnection);
}

QString MockContestServer::BaseUrl() const {
    // Listening failed, so there is no address to give; a test can check for the empty string.
    if (port_ == 0) return {};
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(BASE_PATH);
}

void MockContestServer::Queue(const QByteArray& path, MockAnswer answer) {
    const QMutexLocker lock(&mutex_);
    answers_[BASE_PATH + path].push_back(std::move(answer));
}

std::vector<MockRequest> MockContestServer::Requests() const {
    const QMutexLocker lock(&mutex_);
    return requests_;
}

std::vector<MockRequest> MockContestServer::RequestsFor(const QByteArray& path) const {
    std::vector<MockRequest> found;
    for (MockRequest& request : Requests()) {
        // The query is cut off before comparing, so a request for "/v1/x?page=2" is found under
        // "/x".
        if (request.path.split('?').value(0) == BASE_PATH + path) found.push_back(request);
    }
    return found;
}

bool MockContestServer::WaitForRequests(std::size_t count, int patienceMs) const {
    const QMutexLocker lock(&mutex_);
    // One deadline covers the whole wait, so requests that arrive one by one do not extend it. The
    // wait gives up the mutex, which NextAnswer needs to add a request.
    const QDeadlineTimer deadline(patienceMs);
    while (requests_.size() < count) {
        if (!arrived_.wait(&mutex_, deadline)) return requests_.size() >= count;
    }
    return true;
}

// Called on the server's thread for each complete request. Queued answers are used in order and
// the last one is then repeated: after queuing A and B, four requests get A, B, B, B. A path with
// no answer so far gets a 404.
MockAnswer MockContestServer::NextAnswer(const MockRequest& request) {
    const QMutexLocker lock(&mutex_);
    requests_.push_back(request);
    arrived_.wakeAll();
    const QByteArray path = request.path.split('?').value(0);
    std::deque<MockAnswer>& queue = answers_[path];
    if (!queue.empty()) {
        lastAnswers_[path] = queue.front();
        queue.pop_front();
    }
    const auto last = lastAnswers_.find(path);
    if (last == lastAnswers_.end()) return MockAnswer::Json(404, R"({"detail": "Not Found"})");
    return last->second;
}

namespace mock_answers {

// The values go into the JSON as they are, so they must not contain quotes or backslashes.
MockAnswer DeviceCode(const QByteArray& deviceCode, const QByteArray& userCode, int interval) {
    return MockAnswer::Json(
        200, R"({"device_code": ")" + deviceCode + R"(", "user_code": ")" + userCode +
                 R"(", "verification_uri": "https://www.weglide.org/device", )"
                 R"("verification_uri_complete": "https://www.weglide.org/device?user_code=)" +
                 userCode + R"(", "expires_in": 1800, "interval": )" +
                 QByteArray::number(interval) + "}");
}

MockAnswer TokenError(const QByteArray& error) {
    return MockAnswer::Json(400, R"({"error": ")" + error + R"("})");
}

MockAnswer Tokens(const QByteArray& access, const QByteArray& refresh, int expiresIn) {
    return MockAnswer::Json(200, R"({"access_token": ")" + access + R"(", "refresh_token": ")" +
                                     refresh + R"(", "token_type": "Bearer", "expires_in": )" +
                                     QByteArray::number(expiresIn) + "}");
}

// The reply is an array with a single flight, in which only the id varies.
MockAnswer Flight(std::int64_t id) {
    return MockAnswer::Json(
        201,
        "[{\"id\": " + QByteArray::number(id) +
            R"(, "scoring_date": "2024-05-04", "registration": "D-1234", )"
            R"("competition_id": "XY", "user": {"id": 1234, "name": "A. Pilot"}, )"
            R"("aircraft": {"id": 56, "name": "ASW 28", "kind": "GL", "sc_class": "Standard"}}])");
}

}  // namespace mock_answers
