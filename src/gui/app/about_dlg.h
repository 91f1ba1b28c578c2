#pragma once
// The About box: the program's name and version.

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QString VersionLine() const;

private:
    QLabel* versionLine_ = nullptr;
};
