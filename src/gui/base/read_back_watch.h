#pragma once
// After an upload, the page asks the recorder for the record again; this watch compares the
// answer with what was sent when it arrives through the window's data-arrived handling, and
// tells the outcome in the last-operation pane. An answer that does not come within the link's
// reply time, or comes incomplete, leaves the upload "uploaded, not verified", never failed.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class PageHost;

class ReadBackWatch : public QObject {
    Q_OBJECT
public:
    // The fields in which the record read back differs from the one sent.
    using Compare = std::function<std::vector<std::string>(std::span<const std::uint8_t>)>;

    explicit ReadBackWatch(QObject* parent);

    // The upload of `what` ("Task A", "Settings") was acknowledged and its read-back requested.
    void Start(PageHost& host, const QString& what, Compare compare);
    // A record of the kind watched arrived; compared when a read-back is awaited.
    void Arrived(std::span<const std::uint8_t> record);
    // The answer awaited came without all its frames: the upload stays "not verified".
    void Incomplete();
    // Ends a read-back that has waited the link's reply time, by the link's clock.
    void CheckTime();
    bool Waiting() const { return host_ != nullptr; }

private:
    // After the dispatch of the frame, whose own status text comes last.
    void Tell(const std::string& text);

    PageHost* host_ = nullptr;
    QString what_;
    Compare compare_;
    std::uint32_t startedAt_ = 0;
    QTimer clockCheck_;
};
