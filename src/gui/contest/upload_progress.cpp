/*
 * Shows an upload run in the status bar, driven by the signals of FlightUploads. Started brings up
 * the bar and the cancel button, Sending moves the bar on and names the flight, and Finished hides
 * both and leaves a summary. A click on the button goes back to Cancel of the same object.
 */
#include "gui/contest/upload_progress.h"

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "gui/base/flight_uploads.h"

UploadProgress::UploadProgress(QStatusBar& bar, FlightUploads& uploads,
                               std::function<void(const QString&)> showText)
    : QObject(&bar) {
    bar_ = new QProgressBar(&bar);
    bar_->setObjectName(QStringLiteral("uploadProgress"));
    bar_->setAccessibleName(QStringLiteral("Flights uploaded"));
    bar_->setFormat(QStringLiteral("%v of %m"));
    cancel_ = new QPushButton(QStringLiteral("Cancel upload"), &bar);
    cancel_->setObjectName(QStringLiteral("cancelUpload"));
    cancel_->setToolTip(
        QStringLiteral("Stop the upload: the flights the contest took stay, the rest is not sent"));
    bar.addPermanentWidget(bar_);
    bar.addPermanentWidget(cancel_);
    bar_->hide();
    cancel_->hide();
    // The button goes dead at the first click, so a run is cancelled once; Started enables it
    // again for the next run.
    connect(cancel_, &QPushButton::clicked, &uploads, [this, &uploads] {
        cancel_->setEnabled(false);
        uploads.Cancel();
    });
    connect(&uploads, &FlightUploads::Started, this, [this](int total) {
        bar_->setRange(0, total);
        bar_->setValue(0);
        bar_->show();
        cancel_->setEnabled(true);
        cancel_->show();
    });
    connect(&uploads, &FlightUploads::Sending, this,
            [this, showText](int number, int total, const QString& fileName) {
                // Counts the flights before this one: while flight 2 of 5 is sent, the bar reads 1
                // of 5.
                bar_->setValue(number - 1);
                showText(QStringLiteral("Uploading %1 of %2 to the contest: %3")
                             .arg(number)
                             .arg(total)
                             .arg(fileName));
            });
    connect(&uploads, &FlightUploads::Finished, this, [this, showText](int accepted, int total) {
        bar_->hide();
        cancel_->hide();
        showText(
            QStringLiteral("%1 of %2 flights uploaded to the contest").arg(accepted).arg(total));
    });
}
