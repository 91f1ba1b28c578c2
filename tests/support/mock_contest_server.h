#pragma once
// A contest service played on 127.0.0.1 for the tests: it records every request (method, path,
// headers, form fields and multipart parts) and answers each path from a queue of scripted
// answers. It runs on a thread of its own, so a test may block on a vtm process meanwhile.

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <map>
#include <vector>

struct MockRequest {
    struct Part {
        QByteArray name;
        QByteArray fileName;  // empty for a plain field
        QByteArray bytes;
    };

    QByteArray method;
    QByteArray path;                       // with the query, as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray Header(const char* name) const { return headers.value(name); }
    // The fields of an application/x-www-form-urlencoded body.
    QMap<QString, QString> FormFields() const;
    // The parts of a multipart/form-data body, in their order.
    QList<Part> Parts() const;
};

struct MockAnswer {
    enum class Kind { Reply, Hold, Drop, Trickle, Huge };
    Kind kind = Kind::Reply;
    int status = 200;
    QByteArray body;
    QByteArray location;  // a Location header, for a redirect
    qint64 size = 0;      // Huge: the body's length
    bool held = false;    // kept back until Release

    static MockAnswer Json(int status, QByteArray body) {
        return {Kind::Reply, status, std::move(body), {}, 0};
    }
    // `answer`, once the test calls Release: a slow contest without a real wait.
    static MockAnswer Held(MockAnswer answer) {
        answer.held = true;
        return answer;
    }
    // Never answers; the connection stays open.
    static MockAnswer Hold() { return {Kind::Hold, 0, {}, {}, 0}; }
    // Reads the whole request, then closes the connection without an answer.
    static MockAnswer Drop() { return {Kind::Drop, 0, {}, {}, 0}; }
    // Answers `status` with `location` (absolute, or a path below the server's origin).
    static MockAnswer Redirect(int status, QByteArray location) {
        return {Kind::Reply, status, {}, std::move(location), 0};
    }
    // Sends the status line and `start` at once, then a byte of its chunked body now and then,
    // never ending it.
    static MockAnswer Trickle(int status, QByteArray start) {
        return {Kind::Trickle, status, std::move(start), {}, 0};
    }
    // A chunked body of `size` spaces, written as fast as the client reads.
    static MockAnswer Huge(int status, qint64 size) { return {Kind::Huge, status, {}, {}, size}; }
};

class MockServerWorker;

class MockContestServer {
public:
    // Listens on 127.0.0.1 on a free port, on its own thread.
    MockContestServer();
    ~MockContestServer();
    MockContestServer(const MockContestServer&) = delete;
    MockContestServer& operator=(const MockContestServer&) = delete;

    // "http://127.0.0.1:<port>/v1"; empty when it could not listen.
    QString BaseUrl() const;
    quint16 Port() const { return port_; }

    // Answers the next request for `path` (below /v1, without query: "/igcfile") with `answer`;
    // answers queue up in order. Once they are used up, the last one answers again.
    // A path without answers gets 404.
    void Queue(const QByteArray& path, MockAnswer answer);
    std::vector<MockRequest> Requests() const;
    // The requests for `path`.
    std::vector<MockRequest> RequestsFor(const QByteArray& path) const;
    // How many bytes of trickled bodies were written so far.
    int Drips() const { return drips_.loadRelaxed(); }
    // Sends the answers held back (MockAnswer::Held) so far.
    void Release();
    // Blocks until `count` requests have come (or `patienceMs` passed, for a test that fails).
    bool WaitForRequests(std::size_t count, int patienceMs = 20000) const;

private:
    friend class MockServerWorker;
    MockAnswer NextAnswer(const MockRequest& request);

    mutable QMutex mutex_;
    mutable QWaitCondition arrived_;
    std::map<QByteArray, std::deque<MockAnswer>> answers_;
    std::map<QByteArray, MockAnswer> lastAnswers_;
    std::vector<MockRequest> requests_;
    QThread thread_;
    MockServerWorker* worker_ = nullptr;
    quint16 port_ = 0;
    QAtomicInt drips_;
};

// The answers the service gives, for the scripts of the tests.
namespace mock_answers {
MockAnswer DeviceCode(const QByteArray& deviceCode = "dev-1",
                      const QByteArray& userCode = "ABCD-EFGH", int interval = 5);
MockAnswer TokenError(const QByteArray& error);
MockAnswer Tokens(const QByteArray& access, const QByteArray& refresh, int expiresIn = 864000);
MockAnswer Flight(std::int64_t id);
}  // namespace mock_answers
