#pragma once
// The debugging page (debug mode only): the debug list that receives every trace line.

#include "app/sheet_page.h"

class QListWidget;

class COptPage_Utils : public CSheetPage {
    Q_OBJECT
public:
    explicit COptPage_Utils(QWidget* parent = nullptr);

    QListWidget* DebugList() const { return debugList_; }
    void AddLine(const QString& line);
    void SelectLastLine();

private:
    QListWidget* debugList_ = nullptr;
};
