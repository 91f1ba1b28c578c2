#include "gui/pages/opt_page_flight_list.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "gui/base/busy_cursor.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/flight_uploads.h"
#include "gui/base/open_or_tell.h"
#include "gui/base/page_host.h"
#include "gui/base/record_table.h"
#include "gui/base/vtm_connect_app.h"
#include "gui/pages/flight_list_model.h"

namespace {

constexpr int PROGRESS_FONT_PIXELS = 25;
// While a list or file comes in, the page paints at most this often: a frame brings four entries
// or 1 KB, and painting the rows and the progress for each frame cost many times more than
// receiving it.
constexpr int STREAM_PAINT_INTERVAL_MS = 100;
// A flight's file name as the recorder writes it, the long IGC form, and the room a cell takes
// around its picture and text.
constexpr char LONG_FLIGHT_NAME[] = "2026-12-31-VTM-03F-99.IGC";
constexpr int FILE_CELL_MARGINS_PX = 16;
// What the File column keeps of a long name when the list is short of room: its marks and the
// name's end, which tells the flights apart.
constexpr char SHORTEST_FLIGHT_NAME[] = "2026...-03F-99.IGC";
constexpr char NO_NEW_FLIGHTS[] = "Every flight is already in the IGC folder";
constexpr char QUEUE_STOPPED[] = "Download stopped: the recorder did not take the request";
constexpr char NOTHING_SELECTED[] = "Select one or more flights, or use Download new";
constexpr char CANCELLING[] = "Cancelling: the recorder ends this file, which is not kept";
constexpr char NONE_DOWNLOADED_SELECTED[] =
    "Select one or more flights already in the IGC folder (download them first)";
constexpr char UPLOAD_TEXT[] = "Upload to &contest ...";
constexpr char UPLOAD_TIP[] =
    "Send the selected flights that are in the IGC folder to the online contest";

// "8 flights downloaded, all seals valid": the files stored whole and their seals, then those
// that came short or could not be stored. Each file's own text said which it was.
QString DownloadSummary(const std::vector<TransferOutcome>& outcomes) {
    const auto count = [&outcomes](TransferOutcome outcome) {
        return int(std::count(outcomes.begin(), outcomes.end(), outcome));
    };
    const int total = int(outcomes.size());
    const int failed = count(TransferOutcome::SealFailed);
    const int stored = count(TransferOutcome::Validated) + failed;
    QString text = stored == total
                       ? QStringLiteral("%1 flights downloaded").arg(total)
                       : QStringLiteral("%1 of %2 flights downloaded").arg(stored).arg(total);
    if (failed > 0)
        text += QStringLiteral(", %1 %2 FAILED")
                    .arg(failed)
                    .arg(QLatin1String(failed == 1 ? "seal" : "seals"));
    else if (stored > 0)
        text += QStringLiteral(", all seals valid");
    if (const int shortFiles = count(TransferOutcome::Incomplete))
        text += QStringLiteral("; %1 incomplete").arg(shortFiles);
    if (const int notStored = count(TransferOutcome::NotStored))
        text += QStringLiteral("; %1 not stored").arg(notStored);
    return text;
}

}  // namespace

COptPage_FlightList::COptPage_FlightList(QWidget* parent)
    : CSheetPage(QStringLiteral("Flights"), parent) {
    model_ = new FlightListModel(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("control%1").arg(ID_LIST));
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(FLIGHT_SORT_ROLE);
    list_->setModel(sorted_);
    SetUpRecordTable(*list_, 6);
    // Newest first until a header is clicked.
    list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    list_->setSortingEnabled(true);
    fitting_ = true;
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) list_->setColumnWidth(c, DesignedWidth(c));
    fitting_ = false;
    // A width the page did not set is the pilot's.
    connect(list_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) ownWidths_ = true;
    });
    // The sorted column's title makes room for its arrow.
    connect(list_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &COptPage_FlightList::FitColumns);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setIconSize(FLIGHT_MARKS_SIZE);
    connect(list_, &QTableView::doubleClicked, this, &COptPage_FlightList::OnDoubleClicked);
    uploadAction_ = new QAction(QString::fromLatin1(UPLOAD_TEXT), list_);
    uploadAction_->setToolTip(QString::fromLatin1(UPLOAD_TIP));
    list_->addAction(uploadAction_);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(uploadAction_, &QAction::triggered, this, &COptPage_FlightList::UploadSelected);
    list_->installEventFilter(this);

    progressRow_ = new QWidget(this);
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("control%1").arg(ID_PROGRESS));
    progress_->setTextVisible(false);
    progressText_ = new QLabel(progressRow_);
    progressText_->setObjectName(QStringLiteral("control%1").arg(ID_PROGRESS_TEXT));
    QFont progressFont(QStringLiteral("Arial"));
    progressFont.setPixelSize(PROGRESS_FONT_PIXELS);
    progressText_->setFont(progressFont);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), progressRow_);
    cancel_->setObjectName(QStringLiteral("cancelDownload"));
    cancel_->setToolTip(QStringLiteral(
        "Stop the download: the files already stored stay, the one coming in is not kept"));
    connect(cancel_, &QPushButton::clicked, this, &COptPage_FlightList::OnCancel);
    auto* progressLayout = new QGridLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(progress_, 0, 0);
    progressLayout->addWidget(cancel_, 0, 1);
    progressLayout->addWidget(progressText_, 1, 0, 1, 2);
    progressRow_->hide();

    // When the recorder pauses, what came in last is painted anyway.
    catchUpPaint_ = new QTimer(this);
    catchUpPaint_->setSingleShot(true);
    catchUpPaint_->setInterval(STREAM_PAINT_INTERVAL_MS);
    connect(catchUpPaint_, &QTimer::timeout, this, [this] { PaintNow(); });

    download_ = new QPushButton(QStringLiteral("&Download"), this);
    download_->setObjectName(QStringLiteral("control%1").arg(ID_DOWNLOAD));
    download_->setToolTip(QStringLiteral("Download the selected flights into the IGC folder"));
    downloadNew_ = new QPushButton(QStringLiteral("Download &new"), this);
    downloadNew_->setObjectName(QStringLiteral("downloadNew"));
    downloadNew_->setToolTip(
        QStringLiteral("Download every flight whose file is not yet in the IGC folder"));
    showFolder_ = new QPushButton(QStringLiteral("Show IGC files folder"), this);
    showFolder_->setObjectName(QStringLiteral("control%1").arg(ID_SHOW_FOLDER));
    connect(download_, &QPushButton::clicked, this, &COptPage_FlightList::OnDownload);
    connect(downloadNew_, &QPushButton::clicked, this, &COptPage_FlightList::OnDownloadNew);
    connect(showFolder_, &QPushButton::clicked, this, &COptPage_FlightList::OnShowFolder);
    upload_ = new QPushButton(QString::fromLatin1(UPLOAD_TEXT), this);
    upload_->setObjectName(QStringLiteral("uploadContest"));
    upload_->setToolTip(QString::fromLatin1(UPLOAD_TIP));
    connect(upload_, &QPushButton::clicked, this, &COptPage_FlightList::UploadSelected);
    EnableUpload(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(download_);
    buttons->addWidget(downloadNew_);
    buttons->addWidget(upload_);
    buttons->addStretch(1);
    buttons->addWidget(showFolder_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(progressRow_);
    layout->addLayout(buttons);
}

void COptPage_FlightList::Attach(FlightTransfer* transfer) {
    transfer_ = transfer;
    if (!host_) return;
    const std::vector<int> saved = host_->SavedColumnWidths(LIST_FLIGHTS);
    // Earlier versions saved the widths they started with, which are not the pilot's.
    fitting_ = true;
    for (int c = 0; c < FLIGHT_COLUMN_COUNT && c < int(saved.size()); ++c) {
        if (saved[c] <= 0 || saved[c] == DesignedWidth(c)) continue;
        list_->setColumnWidth(c, saved[c]);
        ownWidths_ = true;
    }
    fitting_ = false;
}

void COptPage_FlightList::FitColumns() {
    // A page not shown has no room of its own yet.
    if (ownWidths_ || fitting_ || !isVisible()) return;
    fitting_ = true;
    QHeaderView* header = list_->horizontalHeader();
    const int sortedColumn = header->sortIndicatorSection();
    const auto wanted = [&](int column) {
        // Only the sorted column's title needs room for the arrow.
        header->setSortIndicatorShown(column == sortedColumn);
        const int width =
            std::max(header->sectionSizeHint(column),
                     static_cast<const QAbstractItemView*>(list_)->sizeHintForColumn(column));
        header->setSortIndicatorShown(true);
        return width;
    };
    // As designed where the list has room; short of it, first what a column has beyond its
    // title and texts, each column in proportion to that.
    std::array<int, FLIGHT_COLUMN_COUNT> widths{};
    std::array<int, FLIGHT_COLUMN_COUNT> least{};
    int total = 0, slack = 0;
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) {
        least[c] = c == COLUMN_FILE ? DesignedWidth(c) : wanted(c);
        widths[c] = std::max(DesignedWidth(c), least[c]);
        total += widths[c];
        slack += widths[c] - least[c];
    }
    int excess = total - list_->viewport()->width();
    const int fromSlack = std::clamp(excess, 0, slack);
    int slackBefore = 0;
    for (int c = 0; c < FLIGHT_COLUMN_COUNT && fromSlack > 0; ++c) {
        const int own = widths[c] - least[c];
        // Rounded on the running sum, so that the shares add up to what is taken.
        widths[c] -= (slackBefore + own) * fromSlack / slack - slackBefore * fromSlack / slack;
        slackBefore += own;
    }
    excess -= fromSlack;
    const auto giveUp = [&](int column, int fewest, int most) {
        const int given = std::clamp(widths[column] - fewest, 0, std::max(most, 0));
        widths[column] -= given;
        excess -= given;
    };
    giveUp(COLUMN_FILE, FileColumnWidth(QString::fromLatin1(SHORTEST_FLIGHT_NAME)), excess);
    // Pilot and Task name alike; the one cut to its title leaves the rest to the other.
    const int pilotLeast = header->sectionSizeHint(COLUMN_PILOT);
    giveUp(COLUMN_PILOT, pilotLeast, excess / 2);
    giveUp(COLUMN_TASK_NAME, header->sectionSizeHint(COLUMN_TASK_NAME), excess);
    giveUp(COLUMN_PILOT, pilotLeast, excess);
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) list_->setColumnWidth(c, widths[c]);
    fitting_ = false;
}

int COptPage_FlightList::DesignedWidth(int column) const {
    // The file's marks come before its name: the column holds both for the recorder's long names
    // in the font in use. A name cut shorter keeps its end, which tells the flights apart.
    if (column == COLUMN_FILE)
        return std::max(FLIGHT_COLUMNS[column].width,
                        FileColumnWidth(QString::fromLatin1(LONG_FLIGHT_NAME)));
    return FLIGHT_COLUMNS[column].width;
}

int COptPage_FlightList::FileColumnWidth(const QString& name) const {
    return list_->fontMetrics().horizontalAdvance(name) + FLIGHT_MARKS_SIZE.width() +
           FILE_CELL_MARGINS_PX;
}

void COptPage_FlightList::resizeEvent(QResizeEvent* event) {
    CSheetPage::resizeEvent(event);
    FitColumns();
}

void COptPage_FlightList::showEvent(QShowEvent* event) {
    CSheetPage::showEvent(event);
    FitColumns();
}

void COptPage_FlightList::AttachUploads(FlightUploads* uploads) {
    uploads_ = uploads;
    EnableUpload(true);
    connect(uploads_, &FlightUploads::Started, this, [this] { EnableUpload(false); });
    connect(uploads_, &FlightUploads::FlightEnded, this, [this] { RefreshMarks(); });
    connect(uploads_, &FlightUploads::Finished, this, [this] { EnableUpload(true); });
}

void COptPage_FlightList::EnableUpload(bool enabled) {
    upload_->setEnabled(enabled && uploads_);
    uploadAction_->setEnabled(enabled && uploads_);
}

std::vector<int> COptPage_FlightList::ColumnWidths() const {
    std::vector<int> widths;
    for (int c = 0; c < FLIGHT_COLUMN_COUNT; ++c) widths.push_back(list_->columnWidth(c));
    return widths;
}

void COptPage_FlightList::Download() {
    if (transfer_) transfer_->RequestList();
}

void COptPage_FlightList::OnSetActive() {
    if (!host_) return;
    const bool connected = host_->IsConnected();
    if (connected && transfer_ && !transfer_->ListReceived()) {
        model_->Clear();
        transfer_->RequestList();
    }
    EnableDownloadButtons(connected);
}

void COptPage_FlightList::ClearList() {
    queue_.Stop();
    cancelRequested_ = false;
    model_->Clear();
}

void COptPage_FlightList::ListStarted() {
    model_->Clear();
}

void COptPage_FlightList::AddEntry(const sFileEntry& entry) {
    PaintAtMostEveryInterval();
    model_->InsertAtTop(FileEntryRowTexts(entry), entry, MarksOf(entry));
}

void COptPage_FlightList::PaintAtMostEveryInterval() {
    if (!paintClock_.isValid() || paintClock_.elapsed() >= STREAM_PAINT_INTERVAL_MS) {
        PaintNow();
        return;
    }
    if (!updatesEnabled()) return;
    setUpdatesEnabled(false);
    catchUpPaint_->start(int(STREAM_PAINT_INTERVAL_MS - paintClock_.elapsed()));
}

void COptPage_FlightList::PaintNow() {
    catchUpPaint_->stop();
    paintClock_.start();
    setUpdatesEnabled(true);
}

void COptPage_FlightList::ShowProgress(bool visible) {
    progressRow_->setVisible(visible);
    if (!visible) {
        progressText_->clear();
        // The whole list or the end of the file as it came in.
        PaintNow();
        paintClock_.invalidate();
    }
}

void COptPage_FlightList::BeginProgress(std::uint32_t total) {
    // A file can be cancelled; a list is short and comes whole.
    const bool file = transfer_ && transfer_->IsReceivingFile();
    cancel_->setVisible(file);
    cancel_->setEnabled(file && !cancelRequested_);
    ShowProgress(true);
    EnableDownloadButtons(false);
    if (host_) host_->EnableSheet(false, progressRow_);
    progress_->setRange(0, int(total));
}

void COptPage_FlightList::EndProgress() {
    if (host_) host_->EnableSheet(true, progressRow_);
    ShowProgress(false);
    // The list's texts have come.
    FitColumns();
    // Without a connection there is nothing to download.
    EnableDownloadButtons(host_ && host_->IsConnected());
    progress_->setValue(0);
}

void COptPage_FlightList::AdvanceProgress(std::uint32_t done, const std::string& text) {
    PaintAtMostEveryInterval();
    progress_->setValue(int(done));
    QString shown = QString::fromLatin1(text.data(), qsizetype(text.size()));
    if (transfer_ && transfer_->IsReceivingFile()) {
        const std::string label = queue_.ProgressLabel();
        if (!label.empty()) shown += QStringLiteral("   ") + QString::fromStdString(label);
    }
    progressText_->setText(shown);
}

void COptPage_FlightList::EnableDownloadButtons(bool enabled) {
    download_->setEnabled(enabled);
    downloadNew_->setEnabled(enabled);
}

void COptPage_FlightList::FileEnded(TransferOutcome outcome) {
    RefreshMarks();
    cancelRequested_ = false;
    if (outcome == TransferOutcome::Interrupted) {
        queue_.Stop();
        return;
    }
    // A cancelled download stops the queue first and says so itself.
    if (runTotal_ > 1 && queue_.IsActive()) {
        runOutcomes_.push_back(outcome);
        if (runOutcomes_.size() == runTotal_ && host_)
            host_->SetPaneText(StatusTopic::LastOperation, DownloadSummary(runOutcomes_));
    }
    // The next request waits until the port handler that brought this end has returned.
    if (queue_.IsActive())
        QMetaObject::invokeMethod(this, &COptPage_FlightList::RequestNext, Qt::QueuedConnection);
}

std::uint32_t COptPage_FlightList::FileIndex(int row) const {
    return model_->Entry(row).index;
}

int COptPage_FlightList::ModelRow(const QModelIndex& shown) const {
    return sorted_->mapToSource(shown).row();
}

void COptPage_FlightList::OnDownload() {
    const QItemSelectionModel* selection = list_->selectionModel();
    QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) {
        if (host_) host_->Dialogs().ShowMessage(this, QString::fromLatin1(NOTHING_SELECTED));
        return;
    }
    if (rows.size() == 1) {
        // The selection mark: the row selected last.
        const QModelIndex mark = selection->currentIndex();
        const QModelIndex row =
            mark.isValid() && selection->isRowSelected(mark.row(), {}) ? mark : rows.front();
        StartQueue({FileIndex(ModelRow(row))});
        return;
    }
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::uint32_t> indexes;
    for (const QModelIndex& row : rows) indexes.push_back(FileIndex(ModelRow(row)));
    StartQueue(std::move(indexes));
}

void COptPage_FlightList::OnDownloadNew() {
    RefreshMarks();
    std::vector<std::uint32_t> indexes;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (!model_->IsDownloaded(row)) indexes.push_back(FileIndex(row));
    if (indexes.empty()) {
        if (host_)
            host_->SetPaneText(StatusTopic::LastOperation, QString::fromLatin1(NO_NEW_FLIGHTS));
        return;
    }
    StartQueue(std::move(indexes));
}

void COptPage_FlightList::StartQueue(std::vector<std::uint32_t> indexes) {
    cancelRequested_ = false;
    runTotal_ = indexes.size();
    runOutcomes_.clear();
    queue_.Start(std::move(indexes));
    RequestNext();
}

void COptPage_FlightList::RequestNext() {
    if (!transfer_ || !host_ || !host_->IsConnected()) {
        queue_.Stop();
        return;
    }
    const bool severalQueued = queue_.Count() > 1;
    const std::optional<std::uint32_t> index = queue_.TakeNext();
    if (!index) return;
    bool taken = false;
    {
        BusyCursor busy;
        taken = transfer_->RequestFile(*index);
    }
    // A single file behaves as it always has: the request's answer is not looked at.
    if (taken || !severalQueued) return;
    queue_.Stop();
    host_->SetPaneText(StatusTopic::LastOperation, QString::fromLatin1(QUEUE_STOPPED));
}

FlightMarks COptPage_FlightList::MarksOf(const sFileEntry& entry) {
    const std::filesystem::path folder = IgcFolder();
    FlightMarks marks;
    marks.downloaded = IsFlightDownloaded(folder, entry);
    if (!marks.downloaded || !uploads_) return marks;
    if (const auto sent = uploads_->Uploaded(FilePath(entry)))
        marks.uploadedUrl = QString::fromStdString(sent->url);
    return marks;
}

void COptPage_FlightList::RefreshMarks() {
    model_->Mark([this](const sFileEntry& entry) { return MarksOf(entry); });
}

bool COptPage_FlightList::HasSelection() const {
    return list_->selectionModel()->hasSelection();
}

void COptPage_FlightList::UploadSelected() {
    if (!uploads_ || !host_) return;
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    // In the order the list shows them.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::filesystem::path> files;
    for (const QModelIndex& shown : rows) {
        const int row = ModelRow(shown);
        if (!model_->IsDownloaded(row)) continue;
        files.push_back(FilePath(model_->Entry(row)));
    }
    if (files.empty()) {
        host_->Dialogs().ShowMessage(this, QString::fromLatin1(NONE_DOWNLOADED_SELECTED));
        return;
    }
    uploads_->Start(this, files);
}

void COptPage_FlightList::OnShowFolder() {
    if (host_)
        ShowFolderOrTell(host_->Dialogs(), this, QStringLiteral("IGC files folder"),
                         host_->App().DataFolder() + QStringLiteral("/IGC"));
}

void COptPage_FlightList::OnCancel() {
    // The recorder sends the file coming in to its end; the transfer drops it meanwhile.
    cancelRequested_ = true;
    queue_.Stop();
    cancel_->setEnabled(false);
    progressText_->setText(QString::fromLatin1(CANCELLING));
}

bool COptPage_FlightList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnDoubleClicked(list_->currentIndex());
            return true;
        }
    }
    return CSheetPage::eventFilter(watched, event);
}

void COptPage_FlightList::OnDoubleClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    const int row = ModelRow(index);
    if (!model_->IsDownloaded(row)) return;
    emit FlightOpened(QString::fromStdString(FilePath(model_->Entry(row)).string()));
}

std::filesystem::path COptPage_FlightList::FilePath(const sFileEntry& entry) const {
    return IgcFolder() / FieldText(entry.fileName, FILE_NAME_FIELD);
}

std::filesystem::path COptPage_FlightList::IgcFolder() const {
    return host_ ? host_->App().Folders().igc : std::filesystem::path();
}
