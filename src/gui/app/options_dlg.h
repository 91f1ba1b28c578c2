#pragma once
// The page sheet: page titles listed on the left, the page shown on the right.

#include <QWidget>
#include <vector>

#include "records/declaration.h"

class CSheetPage;
class COptPage_FRStatus;
class COptPage_FlightList;
class COptPage_ObsZone;
class COptPage_Settings;
class COptPage_TaskA;
class COptPage_Utils;
class QListWidget;
class QStackedWidget;

inline constexpr int SHEET_LIST_WIDTH = 150;

class COptionsDlg : public QWidget {
    Q_OBJECT
public:
    // Builds every page in sheet order; the debugging page only when asked.
    COptionsDlg(QWidget* parent, bool withDebugPage);

    int PageCount() const { return int(pages_.size()); }
    CSheetPage* Page(int index) const { return pages_[index]; }
    QString PageTitle(int index) const;
    int ActiveIndex() const { return active_; }
    // The Task A and Task B pages take their records and titles.
    void BindDeclarations(sDecl& taskA, sDecl& taskB);
    // Shows a page; the activation handlers run only when the page changes.
    void SetActivePage(int index);

    COptPage_FRStatus* StatusPage() const { return statusPage_; }
    COptPage_FlightList* FlightsPage() const { return flightsPage_; }
    COptPage_Settings* SettingsPage() const { return settingsPage_; }
    // 'A' or 'B'.
    COptPage_TaskA* TaskPage(char letter) const { return letter == 'B' ? taskB_ : taskA_; }
    COptPage_ObsZone* UtilitiesPage() const { return utilitiesPage_; }
    // Null without debug mode.
    COptPage_Utils* DebugPage() const { return debugPage_; }
    QListWidget* TitleList() const { return titles_; }

signals:
    // Another page is shown; its activation handler has run.
    void PageChanged(int index);

private:
    void AddPage(CSheetPage* page);
    void OnRowChanged(int row);

    std::vector<CSheetPage*> pages_;
    QListWidget* titles_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    COptPage_FRStatus* statusPage_ = nullptr;
    COptPage_FlightList* flightsPage_ = nullptr;
    COptPage_Settings* settingsPage_ = nullptr;
    COptPage_TaskA* taskA_ = nullptr;
    COptPage_TaskA* taskB_ = nullptr;
    COptPage_ObsZone* utilitiesPage_ = nullptr;
    COptPage_Utils* debugPage_ = nullptr;
    int active_ = -1;
};
