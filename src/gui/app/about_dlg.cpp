#include "gui/app/about_dlg.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/base/vtm_connect_app.h"

namespace {

constexpr int VERSION_LINE_MAX = 128;
constexpr int ICON_SIZE = 48;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About VTMConnect"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/vtmconnect.svg")).pixmap(ICON_SIZE, ICON_SIZE));
    icon->setAlignment(Qt::AlignCenter);
    // The cut to VERSION_LINE_MAX comes after the version is filled in, so it limits the whole
    // line, prefix included.
    versionLine_ = new QLabel(QStringLiteral("Ventamira VTMConnect ver %1")
                                  .arg(CVtmConnectApp::VersionText())
                                  .left(VERSION_LINE_MAX),
                              this);
    versionLine_->setAlignment(Qt::AlignCenter);
    auto* notice = new QLabel(
        QStringLiteral("Copyright (C) Ventamira. Connection tool for the KX-5 flight recorder."),
        this);
    notice->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(versionLine_);
    layout->addWidget(notice);
    layout->addWidget(buttons);
    // Comes last because sizeHint needs the finished layout.
    setFixedSize(sizeHint());
}

QString CAboutDlg::VersionLine() const {
    return versionLine_->text();
}
