#pragma once
// The progress of uploads to the contest in the window's status bar, whichever page or flight
// view started them: the flight being sent in the last operation's pane, a bar of the flights
// and Cancel beside it while a run goes on.

#include <QObject>
#include <functional>

class FlightUploads;
class QProgressBar;
class QPushButton;
class QStatusBar;

class UploadProgress : public QObject {
    Q_OBJECT
public:
    // `showText` puts a text in the last operation's pane.
    UploadProgress(QStatusBar& bar, FlightUploads& uploads,
                   std::function<void(const QString&)> showText);

    QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
