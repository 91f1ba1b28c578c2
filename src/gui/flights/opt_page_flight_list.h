#pragma once
// The Flights page: the recorder's flights, their download into the IGC folder one after
// another, and the progress of a list or a file coming in.

#include <QElapsedTimer>
#include <filesystem>

#include "app/sheet_page.h"
#include "flights/download_queue.h"
#include "flights/flight_transfer.h"

class FlightListModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

class COptPage_FlightList : public CSheetPage, public FlightListListener {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_LIST = 1004,
        ID_DOWNLOAD = 1016,
        ID_SHOW_FOLDER = 1017,
        ID_PROGRESS = 1023,
        ID_PROGRESS_TEXT = 1043,
    };

    explicit COptPage_FlightList(QWidget* parent = nullptr);

    // The window's transfer state; the page sends its requests through it. Takes the saved
    // column widths of the host.
    void Attach(FlightTransfer* transfer);
    // Disconnect: no rows, nothing queued.
    void ClearList();

    QTableView* List() const { return list_; }
    FlightListModel* Model() const { return model_; }
    QPushButton* DownloadButton() const { return download_; }
    QPushButton* DownloadNewButton() const { return downloadNew_; }
    QPushButton* ShowFolderButton() const { return showFolder_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* ProgressText() const { return progressText_; }

    // Download reloads the list; there is nothing to upload.
    TransferButtons OfferedTransfers() const override { return {.download = true}; }
    void OnSetActive() override;
    std::vector<int> ColumnWidths() const override;

    // FlightListListener
    void ClearRows() override;
    void InsertRowAtTop(const FlightRowTexts& texts, const sFileEntry& entry) override;
    void ShowProgress(bool visible) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPosition(int position) override;
    void SetProgressText(const std::string& text) override;
    void EnableSheet(bool enabled) override;
    void EnableDownloadButton(bool enabled) override;
    void FileTransferEnded(const std::string& name, const std::string& path,
                           TransferOutcome outcome) override;

signals:
    // A flight whose file is in the IGC folder was double-clicked.
    void FlightOpened(const QString& path);

private:
    void OnDownload();
    void OnDownloadNew();
    void OnShowFolder();
    void OnDoubleClicked(const QModelIndex& index);
    // The recorder's file index of a row: its Id less one.
    std::uint32_t FileIndex(int row) const;
    void StartQueue(std::vector<std::uint32_t> indexes);
    void RequestNext();
    void RefreshMarks();
    std::filesystem::path IgcFolder() const;
    // Holds the page's painting back while a stream of frames comes in, up to the interval.
    void PaintAtMostEveryInterval();
    void PaintNow();

    FlightTransfer* transfer_ = nullptr;
    DownloadQueue queue_;
    FlightListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* downloadNew_ = nullptr;
    QPushButton* showFolder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    // Since the page last painted while a list or file comes in; invalid otherwise.
    QElapsedTimer paintClock_;
    QTimer* catchUpPaint_ = nullptr;
};
