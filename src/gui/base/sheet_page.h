#pragma once
// One page of the page sheet: a title, the window that hosts it, the handlers the sheet runs
// when the page is shown and left, and the page's own Download and Upload.

#include <QString>
#include <QWidget>
#include <vector>

class PageHost;

// The toolbar's transfer buttons a page offers.
struct TransferButtons {
    bool download = false;
    bool upload = false;
};

class CSheetPage : public QWidget {
    Q_OBJECT
public:
    explicit CSheetPage(const QString& title, QWidget* parent = nullptr)
        : QWidget(parent), title_(title) {}

    const QString& Title() const { return title_; }
    virtual void SetHost(PageHost* host) { host_ = host; }

    // Download and Upload while a recorder is connected and this page is shown; while none is,
    // both are off. The window applies it on every page change and on Connect and Disconnect,
    // and sends nothing the page does not offer. A page that shows no record offers neither.
    virtual TransferButtons OfferedTransfers() const { return {}; }
    // The toolbar's Download and Upload on this page: what the page offers it asks the recorder
    // for or sends to it.
    virtual void Download() {}
    virtual void Upload() {}
    // Shown and left. The toolbar's transfer buttons follow OfferedTransfers, not these.
    virtual void OnSetActive() {}
    virtual void OnKillActive() {}
    // Widths of the page's list columns, in column order, for the saved column widths.
    virtual std::vector<int> ColumnWidths() const { return {}; }

protected:
    // Before the sheet lists the page.
    void SetTitle(const QString& title) { title_ = title; }

    PageHost* host_ = nullptr;

private:
    QString title_;
};
