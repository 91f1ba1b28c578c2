/*
 * Lets the pilot check flights before they go to a contest: who flew, in what glider, with which
 * contest aircraft and score, and under which sign-in. The constructor reads the files once into
 * vectors that share the table's row number; in aircraftIds_, 0 means no aircraft yet and keeps
 * Upload off. MatchFlights fills it from list_, OnAircraftPicked overrides it, and ShowFlights
 * redraws the table from it. Answers from the uploader come through callbacks that may outlive the
 * dialog and so hold a QPointer. The second dialog lists what came of each upload.
 */
#include "gui/contest/contest_upload_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/flights/igc_flight.h"
#include "gui/base/background_score.h"
#include "gui/base/busy_cursor.h"
#include "gui/base/icon_button.h"
#include "gui/contest/qr_code.h"
#include "gui/flightview/flight_view.h"

namespace {

constexpr int ID_REFRESH_AIRCRAFT = 1101;
// COLUMN_SCORE stays last: the table's column count is COLUMN_SCORE + 1, and the columns before it
// are the ones sized to their contents.
enum FlightColumn { COLUMN_FLIGHT, COLUMN_PILOT, COLUMN_GLIDER, COLUMN_AIRCRAFT, COLUMN_SCORE };
constexpr char DATE_FORM[] = "yyyy-MM-dd";
constexpr char NOT_SIGNED_IN[] = "Not signed in: the user id and date of birth go instead";
// Wide enough for the flight's name, pilot, glider and aircraft beside its score, and for the
// sign-in's texts.
constexpr int MINIMUM_WIDTH = 720;
constexpr int SHOWN_FLIGHTS = 4;
constexpr int QR_MODULE_PIXELS = 3;

QString AircraftText(const ContestAircraft& aircraft) {
    QString text = aircraft.name;
    if (!aircraft.scClass.isEmpty()) text += QStringLiteral("  (%1)").arg(aircraft.scClass);
    return text;
}

}  // namespace

CContestUploadDlg::CContestUploadDlg(QWidget* parent, ContestUploader& uploader,
                                     const std::vector<std::filesystem::path>& files,
                                     DialogInterface& dialogs)
    : QDialog(parent), uploader_(uploader), dialogs_(dialogs), files_(files) {
    setWindowTitle(QStringLiteral("Upload to contest"));
    setMinimumWidth(MINIMUM_WIDTH);
    const ContestProfile& profile = uploader_.Profile();

    flights_ = new QTableWidget(int(files_.size()), COLUMN_SCORE + 1, this);
    flights_->setHorizontalHeaderLabels({QStringLiteral("Flight"), QStringLiteral("Pilot"),
                                         QStringLiteral("Glider"), QStringLiteral("Aircraft"),
                                         QStringLiteral("Score")});
    flights_->setAccessibleName(QStringLiteral("Flights"));
    flights_->verticalHeader()->hide();
    for (int column = COLUMN_FLIGHT; column < COLUMN_SCORE; ++column)
        flights_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    flights_->horizontalHeader()->setStretchLastSection(true);
    flights_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The aircraft picked below goes to the flights selected here.
    flights_->setSelectionBehavior(QAbstractItemView::SelectRows);
    flights_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    flights_->setTabKeyNavigation(false);
    pilotNote_ = new QLabel(this);
    pilotNote_->setObjectName(QStringLiteral("pilotNote"));
    pilotNote_->setWordWrap(true);
    pilotNote_->hide();
    // As high as its rows, up to SHOWN_FLIGHTS of them; more scroll.
    const int shownRows = std::min<int>(int(files_.size()), SHOWN_FLIGHTS);
    // Six files give the height of four rows and two files that of two; the frame is counted at
    // top and bottom.
    flights_->setMaximumHeight(flights_->horizontalHeader()->sizeHint().height() +
                               flights_->verticalHeader()->defaultSectionSize() * shownRows +
                               2 * flights_->frameWidth());
    rules_ = MakeContestRulesBox(this);
    connect(rules_, &QComboBox::currentIndexChanged, this, &CContestUploadDlg::ScoreFlights);

    userId_ = new QLineEdit(this);
    userId_->setObjectName(QStringLiteral("userId"));
    // At most 15 digits, so the number fits the 64 bits Choice reads it into; an empty box is
    // accepted and reads as 0.
    userId_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), this));
    if (profile.userId > 0) userId_->setText(QString::number(profile.userId));
    dateOfBirth_ = new QLineEdit(this);
    dateOfBirth_->setObjectName(QStringLiteral("dateOfBirth"));
    // Accepts a date while it is being typed, so "1980-0" passes here; EnableUpload is what holds
    // out for a whole date.
    dateOfBirth_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}(-[0-9]{0,2}(-[0-9]{0,2})?)?")), this));
    dateOfBirth_->setPlaceholderText(QStringLiteral("YYYY-MM-DD; empty: as kept last time"));
    connect(dateOfBirth_, &QLineEdit::textChanged, this, &CContestUploadDlg::EnableUpload);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("aircraftSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by name or id"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QStringLiteral("Search aircraft"));
    refresh_ = MakeIconButton(this, ID_REFRESH_AIRCRAFT, ICON_REFRESH,
                              QStringLiteral("Fetch the aircraft list from the contest"));
    aircraft_ = new QListWidget(this);
    aircraft_->setObjectName(QStringLiteral("aircraftList"));
    aircraft_->setAccessibleName(QStringLiteral("Aircraft"));
    aircraftNote_ = new QLabel(this);
    aircraftNote_->setWordWrap(true);
    connect(search_, &QLineEdit::textChanged, this, &CContestUploadDlg::ShowAircraft);
    search_->installEventFilter(this);
    connect(refresh_, &QToolButton::clicked, this, &CContestUploadDlg::OnRefresh);
    // The id travels in the item, since a row number would mean a different aircraft after each
    // search. A null item, sent when nothing is current, picks nothing.
    connect(aircraft_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) OnAircraftPicked(item->data(Qt::UserRole).toLongLong());
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(refresh_);
    auto* aircraftBox = new QVBoxLayout;
    aircraftBox->addLayout(searchRow);
    aircraftBox->addWidget(aircraft_, 1);
    aircraftBox->addWidget(aircraftNote_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Contest &rules"), rules_);
    AddSignIn(*form);
    form->addRow(QStringLiteral("User &id"), userId_);
    form->addRow(QStringLiteral("Date of &birth"), dateOfBirth_);
    // A row of several widgets: the label's mnemonic leads to the search.
    auto* aircraftLabel = new QLabel(QStringLiteral("&Aircraft"), this);
    aircraftLabel->setBuddy(search_);
    form->addRow(aircraftLabel, aircraftBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    upload_ = buttons->addButton(QStringLiteral("&Upload"), QDialogButtonBox::AcceptRole);
    upload_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(flights_);
    layout->addWidget(pilotNote_);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);

    {
        BusyCursor busy;
        for (std::size_t row = 0; row < files_.size(); ++row) {
            flights_->setItem(
                int(row), COLUMN_FLIGHT,
                new QTableWidgetItem(QString::fromStdString(files_[row].filename().string())));
            // Kept in a shared pointer so that ScoreFlights can hand the flight out again on each
            // change of rules without reading the file anew.
            flightData_.push_back(std::make_shared<IgcFlight>(ReadIgcFile(files_[row]).flight));
            headers_.push_back(FlightHeaderOf(*flightData_.back()));
        }
    }
    // Must have one entry a row before MatchFlights, which reads and fills it by index.
    aircraftIds_.assign(files_.size(), 0);
    list_ = uploader_.CachedAircraft();
    MatchFlights();
    ShowFlights();
    // Connected after the table is filled but before the first selection below, so that this
    // selection runs OnFlightsSelected.
    connect(flights_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CContestUploadDlg::OnFlightsSelected);
    // The first flight that needs its aircraft chosen, else the first.
    const auto unmatched = std::find(aircraftIds_.begin(), aircraftIds_.end(), 0);
    // With the ids 7, 0 and 9 this selects row 1, with 7, 8 and 9 row 0.
    if (!files_.empty())
        flights_->selectRow(
            unmatched == aircraftIds_.end() ? 0 : int(unmatched - aircraftIds_.begin()));
    ShowAircraft();
    EnableUpload();
    ScoreFlights();
}

// Matches each glider type against the present list. A row that already has an aircraft keeps it,
// so ids 0 and 12 with new matches 34 and 56 become 34 and 12; a newly fetched list thus does not
// undo a choice. A match with id 0 leaves the row open.
void CContestUploadDlg::MatchFlights() {
    matches_.clear();
    for (std::size_t row = 0; row < headers_.size(); ++row) {
        matches_.push_back(MatchAircraft(list_, headers_[row].gliderType));
        if (aircraftIds_[row] == 0) aircraftIds_[row] = matches_.back().id;
    }
}

// Redraws the pilot, glider and aircraft columns from headers_, matches_ and aircraftIds_, and so
// is called after a change to them. matches_ must have an entry for each row by then.
void CContestUploadDlg::ShowFlights() {
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const auto cell = [this](int row, int column) {
        if (!flights_->item(row, column)) flights_->setItem(row, column, new QTableWidgetItem);
        return flights_->item(row, column);
    };
    const QString account = QString::fromStdString(uploader_.Profile().pilotName);
    int otherPilots = 0;
    QStringList pilots;
    for (int row = 0; row < int(headers_.size()); ++row) {
        const FlightHeader& header = headers_[std::size_t(row)];
        const QString pilotWarning = PilotWarning(header.pilot, account);
        if (!pilotWarning.isEmpty()) ++otherPilots;
        const bool named = std::any_of(pilots.begin(), pilots.end(), [&header](const QString& p) {
            return SamePilot(p, header.pilot);
        });
        if (!header.pilot.isEmpty() && !named) pilots << header.pilot;
        QTableWidgetItem* pilot = cell(row, COLUMN_PILOT);
        pilot->setText(header.pilot.isEmpty() ? QStringLiteral("-") : header.pilot);
        pilot->setIcon(pilotWarning.isEmpty() ? QIcon() : warning);
        pilot->setToolTip(pilotWarning);

        QString glider = header.gliderType.isEmpty() ? QStringLiteral("-") : header.gliderType;
        if (!header.gliderId.isEmpty()) glider += QStringLiteral("  ") + header.gliderId;
        cell(row, COLUMN_GLIDER)->setText(glider);

        QTableWidgetItem* aircraft = cell(row, COLUMN_AIRCRAFT);
        const std::int64_t id = aircraftIds_[std::size_t(row)];
        const auto listed = std::find_if(list_.begin(), list_.end(),
                                         [id](const ContestAircraft& a) { return a.id == id; });
        // Three cases: no aircraft yet, one found in the list, and one chosen earlier that the
        // present list does not hold, which is shown by its number.
        aircraft->setText(id == 0                 ? QStringLiteral("Choose below")
                          : listed != list_.end() ? AircraftText(*listed)
                                                  : QStringLiteral("Aircraft id %1").arg(id));
        aircraft->setIcon(id == 0 ? warning : QIcon());
        const QString reason = NoAircraftReason(header, matches_[std::size_t(row)]);
        // Raises the first letter to make a sentence of it: "no match" becomes "No match". An
        // empty reason stays empty.
        aircraft->setToolTip(id == 0 ? reason.left(1).toUpper() + reason.mid(1) : QString());
    }
    if (otherPilots > 0) {
        pilotNote_->setText(
            otherPilots == 1
                ? QStringLiteral("1 flight names another pilot than the account's, %1, and goes "
                                 "to that account all the same")
                      .arg(account)
                : QStringLiteral("%2 flights name another pilot than the account's, %1, and go "
                                 "to that account all the same")
                      .arg(account, QString::number(otherPilots)));
    } else if (account.isEmpty() && pilots.size() > 1) {
        pilotNote_->setText(
            QStringLiteral("These flights name %1 pilots (%2), and all go to one contest account")
                .arg(QString::number(pilots.size()), pilots.join(QStringLiteral(", "))));
    } else {
        pilotNote_->clear();
    }
    pilotNote_->setVisible(!pilotNote_->text().isEmpty());
    EnableUpload();
}

// Sorted, because the selection model promises no order; front() is then the topmost selected
// flight, the one whose aircraft the list below marks.
std::vector<int> CContestUploadDlg::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : flights_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CContestUploadDlg::OnFlightsSelected() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // A flight without its aircraft shows the aircraft its glider type may be.
    const FlightHeader& header = headers_[std::size_t(rows.front())];
    // The glider type replaces the search text only when it finds something; otherwise the list
    // would come up empty.
    if (aircraftIds_[std::size_t(rows.front())] == 0 &&
        !SearchAircraft(list_, header.gliderType).empty()) {
        search_->setText(header.gliderType);
    }
    // Called even after setText, which signals nothing when the text is unchanged; the marked
    // aircraft must still follow the selected flight.
    ShowAircraft();
}

// Gives the aircraft to each selected flight, over an earlier match or choice: with rows 1 and 3
// selected both get it. ShowFlights then also brings the Upload button up to date.
void CContestUploadDlg::OnAircraftPicked(std::int64_t id) {
    for (const int row : SelectedRows()) aircraftIds_[std::size_t(row)] = id;
    ShowFlights();
}

CContestUploadDlg::~CContestUploadDlg() {
    // A sign-in still polling stops with the dialog.
    if (signingIn_) uploader_.Cancel();
}

// Builds the sign-in row and asks whether the user is signed in already. When the uploader cannot
// sign in, none of these widgets is made; ShowSignedIn, OnSignIn and ShowQrCode use them unchecked
// and are reached only from the connections and callbacks that start here.
void CContestUploadDlg::AddSignIn(QFormLayout& form) {
    if (!uploader_.CanSignIn()) return;
    signIn_ = new QPushButton(QStringLiteral("&Sign in"), this);
    signIn_->setObjectName(QStringLiteral("signIn"));
    signIn_->setEnabled(false);
    signInText_ = new QLabel(this);
    signInText_->setObjectName(QStringLiteral("signInText"));
    signInText_->setWordWrap(true);
    // Rich text for the link and the code, so text from outside must be escaped before it is set
    // on this label.
    signInText_->setTextFormat(Qt::RichText);
    signInText_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(signInText_, &QLabel::linkActivated, this,
            [this](const QString& link) { dialogs_.OpenUrl(link); });
    connect(signIn_, &QPushButton::clicked, this, &CContestUploadDlg::OnSignIn);
    qrCode_ = new QLabel(this);
    qrCode_->setObjectName(QStringLiteral("signInQrCode"));
    qrCode_->setToolTip(QStringLiteral("The address with the code, for a phone's camera"));
    qrCode_->setAccessibleName(qrCode_->toolTip());
    qrCode_->hide();
    auto* texts = new QVBoxLayout;
    texts->addWidget(signInText_);
    texts->addWidget(qrCode_, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    row->addLayout(texts, 1);
    row->addWidget(signIn_, 0, Qt::AlignTop);
    form.addRow(QStringLiteral("Contest account"), row);
    QPointer<CContestUploadDlg> self(this);
    uploader_.IsSignedIn([self](bool signedIn, const SecretStore::Status&) {
        if (self) self->ShowSignedIn(signedIn);
    });
}

// The common end of the first query, a sign-in and a sign-out. It overwrites signInText_, so a
// caller with an error to show sets that text afterwards.
void CContestUploadDlg::ShowSignedIn(bool signedIn) {
    signedIn_ = signedIn;
    signingIn_ = false;
    qrCode_->hide();
    signIn_->setEnabled(true);
    signIn_->setText(signedIn ? QStringLiteral("&Sign out") : QStringLiteral("&Sign in"));
    signInText_->setText(signedIn ? QStringLiteral("Signed in: each flight goes to your account")
                                  : QString::fromLatin1(NOT_SIGNED_IN).toHtmlEscaped());
}

// One button with three meanings, tested in this order: stop a running sign-in, sign out, or sign
// in.
void CContestUploadDlg::OnSignIn() {
    QPointer<CContestUploadDlg> self(this);
    if (signingIn_) {
        uploader_.Cancel();
        return;
    }
    if (signedIn_) {
        signIn_->setEnabled(false);
        uploader_.SignOut([self](const SecretStore::Status& status) {
            if (!self) return;
            // A failed sign-out leaves the user signed in, hence the negation; the reason then
            // replaces the usual text.
            self->ShowSignedIn(!status.ok);
            if (!status.ok) self->signInText_->setText(status.message.toHtmlEscaped());
        });
        return;
    }
    signingIn_ = true;
    signIn_->setText(QStringLiteral("Cancel &sign-in"));
    signInText_->setText(QStringLiteral("Asking the contest for a code ..."));
    uploader_.SignIn(
        [self](const DeviceAuthorization& code) {
            if (!self) return;
            // The link carries the code too, where the service gives such an address.
            const QString target = code.verificationUriComplete.isEmpty()
                                       ? code.verificationUri
                                       : code.verificationUriComplete;
            // The link leads to the full address but shows the short one, which can be typed by
            // hand on another device. The three values are escaped, as they go into markup.
            self->signInText_->setText(
                QStringLiteral("Open <a href=\"%1\">%2</a> and enter the code "
                               "<b style=\"white-space: nowrap\">%3</b>")
                    .arg(target.toHtmlEscaped(), code.verificationUri.toHtmlEscaped(),
                         code.userCode.toHtmlEscaped()));
            self->ShowQrCode(target);
        },
        [self](const ContestResult& result) {
            if (!self) return;
            self->ShowSignedIn(result.ok());
            if (!result.ok()) self->signInText_->setText(ContestResultText(result).toHtmlEscaped());
        });
}

void CContestUploadDlg::ShowQrCode(const QString& address) {
    const QImage code = QrCodeImage(address);
    // Without a picture the label stays hidden, and the link and code in the text still serve.
    if (code.isNull()) return;
    // Whole device pixels per module, so that no module is blurred into its neighbour.
    const qreal ratio = devicePixelRatioF();
    // An image 29 pixels wide at ratio 2 is scaled to 29 * 3 * 2 = 174 device pixels; with the
    // ratio set on the picture below it takes up 87 logical ones.
    const int side = int(code.width() * QR_MODULE_PIXELS * ratio);
    QPixmap picture =
        QPixmap::fromImage(code.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    picture.setDevicePixelRatio(ratio);
    qrCode_->setPixmap(picture);
    qrCode_->show();
}

// Runs at start and on each change of rules, with one scorer a flight. The scorers of the previous
// run are deleted first, and the vector cleared so that none is deleted twice.
void CContestUploadDlg::ScoreFlights() {
    for (BackgroundScore* scoring : scoring_) delete scoring;
    scoring_.clear();
    // The full count stands before the first Start, so an early result cannot bring it to zero
    // while rows are still to be started. Three flights count 2, 1, 0, and Scored goes out once,
    // with the last.
    scoresWaiting_ = int(files_.size());
    for (std::size_t row = 0; row < files_.size(); ++row) {
        auto* cell = new QTableWidgetItem(QStringLiteral("working it out ..."));
        // The table owns its items and deletes the one replaced here; the callback looks the cell
        // up by row instead of keeping this pointer.
        flights_->setItem(int(row), COLUMN_SCORE, cell);
        auto* scoring = new BackgroundScore(this);
        scoring_.push_back(scoring);
        scoring->Start(
            flightData_[row], ChosenRules(*rules_), [this, row](const FlightScore& score) {
                flights_->item(int(row), COLUMN_SCORE)
                    ->setText(score.best.flown ? ScoreCaption(score) : QStringLiteral("no route"));
                if (--scoresWaiting_ == 0) emit Scored();
            });
    }
}

void CContestUploadDlg::ShowAircraft() {
    // Without this, marking the current item would signal a pick, and OnAircraftPicked would give
    // the first flight's aircraft to the whole selection.
    const QSignalBlocker quiet(aircraft_);
    aircraft_->clear();
    const std::vector<int> rows = SelectedRows();
    const std::int64_t shown = rows.empty() ? 0 : aircraftIds_[std::size_t(rows.front())];
    for (const ContestAircraft& aircraft : SearchAircraft(list_, search_->text())) {
        auto* item = new QListWidgetItem(AircraftText(aircraft), aircraft_);
        item->setData(Qt::UserRole, qlonglong(aircraft.id));
        if (aircraft.id == shown) aircraft_->setCurrentItem(item);
    }
    if (list_.empty()) {
        aircraftNote_->setText(QStringLiteral(
            "No aircraft list yet: fetch it with the button beside the search, so that each "
            "flight's glider is found in it"));
    } else {
        aircraftNote_->setText(
            QStringLiteral("The aircraft picked here goes to the flights selected above"));
    }
}

// Turns Enter in the search box into a pick of the first aircraft found: making row 0 current,
// where it was not already, sends the signal that runs OnAircraftPicked. Returning true ends the
// key press here, also when the list is empty.
bool CContestUploadDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Not the dialog's Upload: the pilot typed to find the aircraft, not to send.
            if (aircraft_->count() > 0) aircraft_->setCurrentRow(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The cursor object is a member so that it lasts until the answer comes, or goes with the dialog
// if that is closed first. The button is off meanwhile, which keeps a second fetch from starting.
void CContestUploadDlg::OnRefresh() {
    refreshing_ = std::make_unique<BusyCursor>();
    refresh_->setEnabled(false);
    aircraftNote_->setText(QStringLiteral("Fetching the aircraft list ..."));
    QPointer<CContestUploadDlg> self(this);
    uploader_.RefreshAircraft(
        [self](const ContestResult& result, const std::vector<ContestAircraft>& list) {
            if (!self) return;
            self->refreshing_.reset();
            self->refresh_->setEnabled(true);
            if (!result.ok()) {
                self->aircraftNote_->setText(ContestResultText(result));
                return;
            }
            // The order matters: matching reads list_, the table reads the matches, and
            // ShowAircraft replaces the "Fetching" note.
            self->list_ = list;
            self->MatchFlights();
            self->ShowFlights();
            self->ShowAircraft();
        });
}

// Invalid for an empty box, an unfinished "1980-05" and an impossible "1980-02-30" alike;
// EnableUpload tells the empty box apart itself.
QDate CContestUploadDlg::BirthDate() const {
    return QDate::fromString(dateOfBirth_->text(), QString::fromLatin1(DATE_FORM));
}

void CContestUploadDlg::EnableUpload() {
    // A date of birth half typed is not left out silently: it is finished or cleared first.
    const bool birthDateUsable = dateOfBirth_->text().isEmpty() || BirthDate().isValid();
    const bool everyAircraft =
        std::find(aircraftIds_.begin(), aircraftIds_.end(), 0) == aircraftIds_.end();
    upload_->setEnabled(everyAircraft && birthDateUsable);
}

// Gives what was typed; an empty user id reads as 0, and without a valid date dateOfBirth keeps
// its initial value.
UploadChoice CContestUploadDlg::Choice() const {
    UploadChoice choice;
    choice.userId = userId_->text().toLongLong();
    if (BirthDate().isValid())
        choice.dateOfBirth = BirthDate().toString(QString::fromLatin1(DATE_FORM));
    return choice;
}

// Builds a three-column grid: file name, warning icon, and link or reason. `row` moves on after a
// link and after a reason, so a first answer with both takes rows 0 and 1, with its name beside
// the link, and the next starts at row 2.
CUploadAnswersDlg::CUploadAnswersDlg(QWidget* parent, const std::vector<UploadAnswer>& answers,
                                     DialogInterface& dialogs)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Upload to contest"));
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    const QPixmap warning =
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const UploadAnswer& answer : answers) {
        grid->addWidget(new QLabel(answer.fileName, this), row, 0, Qt::AlignTop);
        if (!answer.url.isEmpty()) {
            auto* link = new QLabel(
                QStringLiteral("<a href=\"%1\">%1</a>").arg(answer.url.toHtmlEscaped()), this);
            link->setTextInteractionFlags(Qt::TextBrowserInteraction);
            // `dialogs` is held by reference and must outlive this dialog.
            connect(link, &QLabel::linkActivated, this,
                    [&dialogs](const QString& url) { dialogs.OpenUrl(url); });
            grid->addWidget(link, row++, 2);
        }
        if (!answer.reason.isEmpty()) {
            auto* icon = new QLabel(this);
            icon->setPixmap(warning);
            grid->addWidget(icon, row, 1, Qt::AlignTop);
            // The service's own words, as it gave them.
            auto* reason = new QLabel(answer.reason, this);
            // Plain, so that angle brackets in the service's words are shown and not taken for
            // markup.
            reason->setTextFormat(Qt::PlainText);
            reason->setWordWrap(true);
            reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(reason, row++, 2);
        }
    }
    grid->setColumnStretch(2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
}
