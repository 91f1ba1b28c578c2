#pragma once
// The Flights page: the recorder's flights, their download into the IGC folder one after
// another, and the progress of a list or a file coming in.

#include <QElapsedTimer>
#include <filesystem>

#include "core/flights/download_queue.h"
#include "core/flights/flight_transfer.h"
#include "gui/base/sheet_page.h"
#include "gui/pages/flight_list_model.h"

class FlightUploads;
class QAction;
class QLabel;
class QModelIndex;
class QSortFilterProxyModel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

class COptPage_FlightList : public CSheetPage {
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
    // The window's uploads to the contest: Upload to contest sends through them, and the list
    // marks what they sent.
    void AttachUploads(FlightUploads* uploads);
    // Disconnect: no rows, nothing queued.
    void ClearList();

    QTableView* List() const { return list_; }
    FlightListModel* Model() const { return model_; }
    QPushButton* DownloadButton() const { return download_; }
    QPushButton* DownloadNewButton() const { return downloadNew_; }
    QPushButton* ShowFolderButton() const { return showFolder_; }
    QPushButton* UploadButton() const { return upload_; }
    // The list's context menu item of the same.
    QAction* UploadAction() const { return uploadAction_; }
    bool HasSelection() const;
    // Upload to contest ...: the selected flights that are in the IGC folder, in turn.
    void UploadSelected();
    QProgressBar* Progress() const { return progress_; }
    QLabel* ProgressText() const { return progressText_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The pilot pressed Cancel while a file came in; cleared when that file has ended.
    bool IsCancelRequested() const { return cancelRequested_; }

    // Download reloads the list; there is nothing to upload.
    TransferButtons OfferedTransfers() const override { return {.download = true}; }
    void Download() override;
    void OnSetActive() override;
    std::vector<int> ColumnWidths() const override;

    // The list as it comes in: each entry goes on top, so the list shows the reverse of the
    // arrival order.
    void ListStarted();
    void AddEntry(const sFileEntry& entry);
    void FileEnded(TransferOutcome outcome);
    // A list or a file coming in: the progress bar and text are shown and the sheet is off
    // until it ends.
    void BeginProgress(std::uint32_t total);
    void AdvanceProgress(std::uint32_t done, const std::string& text);
    void EndProgress();

signals:
    // A flight whose file is in the IGC folder was double-clicked.
    void FlightOpened(const QString& path);

private:
    void OnDownload();
    void OnDownloadNew();
    void OnShowFolder();
    void OnCancel();
    // Double click or Enter: the flight view of a downloaded flight.
    void OnDoubleClicked(const QModelIndex& index);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The recorder's file index of a row, from the entry the row keeps.
    std::uint32_t FileIndex(int row) const;
    // The model's row of a row as the list shows it, sorted by a column or not.
    int ModelRow(const QModelIndex& shown) const;
    void StartQueue(std::vector<std::uint32_t> indexes);
    void RequestNext();
    void RefreshMarks();
    FlightMarks MarksOf(const sFileEntry& entry);
    void EnableUpload(bool enabled);
    void ShowProgress(bool visible);
    void EnableDownloadButtons(bool enabled);
    std::filesystem::path IgcFolder() const;
    // Where the flight's file is stored once downloaded.
    std::filesystem::path FilePath(const sFileEntry& entry) const;
    // Until the pilot sets widths of his own: each column as wide as its title and its texts,
    // within the list's room. Where the room is short the File column gives up its name's middle
    // first, then Pilot and Task name theirs, so that every column stays in sight.
    void FitColumns();
    // A column's width where the list has room.
    int DesignedWidth(int column) const;
    // The File column's width for its marks and `name` whole.
    int FileColumnWidth(const QString& name) const;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Holds the page's painting back while a stream of frames comes in, up to the interval.
    void PaintAtMostEveryInterval();
    void PaintNow();

    FlightTransfer* transfer_ = nullptr;
    DownloadQueue queue_;
    FlightListModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* downloadNew_ = nullptr;
    QPushButton* showFolder_ = nullptr;
    QPushButton* upload_ = nullptr;
    QAction* uploadAction_ = nullptr;
    FlightUploads* uploads_ = nullptr;
    // The bar, its text and Cancel: usable while the rest of the sheet is off.
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelRequested_ = false;
    // The pilot's own column widths, saved or dragged: the page no longer fits them.
    bool ownWidths_ = false;
    bool fitting_ = false;
    // How each file of a download of several flights ended, for the summary after the last.
    std::size_t runTotal_ = 0;
    std::vector<TransferOutcome> runOutcomes_;
    // Since the page last painted while a list or file comes in; invalid otherwise.
    QElapsedTimer paintClock_;
    QTimer* catchUpPaint_ = nullptr;
};
