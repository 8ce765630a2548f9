#include "dialog/config.h"

#include "core/Colours.h"
#include "core/WindowList.h"
#include "dialog/Message.h"
#include "dialog/NoteTextBox.h"
#include "note/Accessibility.h"
#include "note/Fonts.h"
#include "note/Form1.h"
#include "note/ScreenUnits.h"
#include "note/Screens.h"
#include "platform/FreedMemory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWindow>

#include <chrono>

using namespace kleevo;

namespace {

constexpr float ClientWidth = 4470;
constexpr float ClientHeight = 2145;
constexpr qreal DialogPointSize = 8.25;

const QColor Yellow(255, 255, 0);

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The box's list becomes entries, each holding the window at the same place of windows, if
// given; the text in the box stays as it was (a new first entry would otherwise take its place).
void ReplaceEntries(QComboBox* box, const QStringList& entries,
                    const std::vector<WindowHandle>& windows = {}) {
    const QString typed = box->currentText();
    box->clear();
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model) {
        box->addItems(entries);
        for (std::size_t i = 0; i < windows.size() && i < static_cast<std::size_t>(box->count());
             ++i)
            box->setItemData(static_cast<int>(i), windows[i]);
    } else if (!entries.isEmpty()) {
        // In one insertion, each entry holding its window already: set one by one afterwards,
        // the windows of a crowded desktop would cost as many change notifications.
        QList<QStandardItem*> items;
        items.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            auto* item = new QStandardItem(entries[i]);
            if (static_cast<std::size_t>(i) < windows.size())
                item->setData(windows[static_cast<std::size_t>(i)], Qt::UserRole);
            items.append(item);
        }
        model->invisibleRootItem()->insertRows(0, items);
    }
    box->setEditText(typed);
}

void Paint(QWidget* widget, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    palette.setColor(role, Yellow);
    widget->setPalette(palette);
}

} // namespace

void RefreshWindowList(AttachmentState& state, WindowServices& services, QComboBox* chooser,
                       WindowHandle note) {
    TakeWindowSnapshot(state, services, note);
    QCoreApplication::processEvents();
    QStringList entries;
    for (const std::string& entry : ChooserEntries(state))
        entries.append(FromUtf8(entry));
    ReplaceEntries(chooser, entries, ChooserEntryWindows(state));
}

config::config(AttachmentState& state, WindowServices& services, Form1& note)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), state_(state),
      services_(services), note_(note) {
    setWindowTitle(QStringLiteral("Kleevo Note Configuration"));
    setAutoFillBackground(true);
    Paint(this, QPalette::Window);
    setFont(NoteFont(DialogPointSize));

    const auto place = [this](QWidget* control, float l, float t, float w, float h) {
        control->setGeometry(LogicalRectFromTwips(*this, l, t, w, h));
    };
    const auto label = [this](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setTextFormat(Qt::PlainText);
        return l;
    };

    label1_ = label("Stick to program:");
    place(label1_, 45, 75, 1755, 255);

    combo1_ = new QComboBox(this);
    combo1_->setEditable(true);
    // The text is matched exactly as typed: no completion may change it, and
    // Enter must not add it to the list.
    combo1_->setCompleter(nullptr);
    combo1_->setInsertPolicy(QComboBox::NoInsert);
    // The box is placed by hand, so its size is never worked out from its entries: that would
    // measure every title on the list when the dialog first shows.
    combo1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo1_->setEditText(FromUtf8(NotStickyEntry));
    // The chooser's own text field, which the label beside the box does not reach.
    combo1_->lineEdit()->setAccessibleName(QStringLiteral("Stick to program"));
    Paint(combo1_, QPalette::Base);
    Paint(combo1_, QPalette::Button);
    place(combo1_, 1440, 30, 2970, 345);
    // An entry picked from the list names its window, which the title alone may not: two
    // windows can be titled alike. Typing makes the text the user's own again.
    connect(combo1_, &QComboBox::activated, this, [this](int index) {
        bool ok = false;
        const int window = combo1_->itemData(index).toInt(&ok);
        picked_ = ok && window != 0 ? std::optional<WindowHandle>(window) : std::nullopt;
    });
    connect(combo1_->lineEdit(), &QLineEdit::textEdited, this, [this] { picked_.reset(); });

    label2_ = label("Stick on Text:");
    place(label2_, 60, 480, 1755, 255);

    text1_ = new NoteTextBox(this);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Line breaks are kept as the toolkit's own, never as stray carriage returns.
    text1_->setPlainText(QStringLiteral(
        "Welcome to Kleevo, Click \non the top-right star to config.\n\nHave Fun!\n"));
    Paint(text1_, QPalette::Base);
    place(text1_, 1440, 465, 2940, 780);

    label3_ = label("Sticky Colour:");
    place(label3_, 30, 1320, 1755, 255);

    combo2_ = new QComboBox(this);
    for (const NamedColour& colour : ColourTable)
        combo2_->addItem(FromUtf8(colour.Name));
    combo2_->setCurrentIndex(-1);
    Paint(combo2_, QPalette::Base);
    Paint(combo2_, QPalette::Button);
    // The style draws a list that only offers its entries as a menu, in the menu's colours: its
    // entries drawn as in the program chooser's list instead, on the dialog's yellow.
    combo2_->setItemDelegate(new QStyledItemDelegate(combo2_));
    Paint(combo2_->view(), QPalette::Base);
    Paint(combo2_->view(), QPalette::Window);
    place(combo2_, 1425, 1290, 2940, 345);

    check1_ = new QPushButton(QStringLiteral("Apply"), this);
    check1_->setFont(QApplication::font());
    Paint(check1_, QPalette::Button);
    place(check1_, 3075, 1710, 1275, 345);
    connect(check1_, &QPushButton::clicked, this, &config::OnApply);
    check1_->installEventFilter(this);
    // Tab types a tab in the note text, as in any multi-line box; Ctrl+Tab leaves it.
    text1_->installEventFilter(this);
    setTabOrder(combo1_, text1_);
    setTabOrder(text1_, combo2_);
    setTabOrder(combo2_, check1_);

    // Both in the free row beside Apply, so that every other control keeps its place.
    pickButton_ = new QPushButton(QStringLiteral("&Pick"), this);
    pickButton_->setFont(QApplication::font());
    pickButton_->setToolTip(QStringLiteral("Pick the window to stick to by clicking on it"));
    pickButton_->setAccessibleName(QStringLiteral("Pick the window by pointing at it"));
    Paint(pickButton_, QPalette::Button);
    place(pickButton_, 2040, 1710, 960, 345);
    connect(pickButton_, &QPushButton::clicked, this, &config::StartPick);
    pickButton_->installEventFilter(this);

    findAgainBox_ = new QCheckBox(QStringLiteral("&Find it again"), this);
    findAgainBox_->setToolTip(QStringLiteral(
        "When the window closes, follow the next window of the same program and title"));
    place(findAgainBox_, 60, 1740, 1935, 285);
    setTabOrder(check1_, pickButton_);
    setTabOrder(pickButton_, findAgainBox_);

    // Each label names the control beside it, for assistive technology; none of the texts has an
    // ampersand, so no shortcut comes with it.
    InstallAccessibility();
    label1_->setBuddy(combo1_);
    label2_->setBuddy(text1_);
    label3_->setBuddy(combo2_);
    combo1_->view()->setAccessibleName(QStringLiteral("Programs"));
    combo2_->view()->setAccessibleName(QStringLiteral("Colours"));
    text1_->verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical scroll bar"));
    text1_->horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal scroll bar"));

    const QRect client = LogicalRectFromTwips(*this, 0, 0, ClientWidth, ClientHeight);
    setFixedSize(client.size());
    move(OpeningPlace(size()));
}

void config::Open() {
    // The list is taken once the dialog is up, so that it is among the windows listed: a hidden
    // dialog takes it when it is first on the screen or becomes active, whichever comes first (a
    // window manager may refuse it the focus). One that is up already gets no activation from
    // the star, since the note never takes the focus, and takes it here.
    if (isVisible()) {
        if (!refreshing_)
            Refresh();
    } else {
        winId(); // the native window, whose exposure tells when the dialog is on the screen
        if (QWindow* window = windowHandle(); window && !watchingExpose_) {
            window->installEventFilter(this);
            watchingExpose_ = true;
        }
        listDue_ = true;
        listTakenOnScreen_ = false;
    }
    // Whatever state the dialog was left in, the star brings it back restored, raised and active.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        setWindowState(windowState() &
                       ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    services_.MarkOwnWindow(static_cast<WindowHandle>(winId()), OwnWindowRole::Dialog);
    // In the band before the show, as its activation would put it: a note in the band covers a
    // dialog shown below it until then, and a click on the dialog's first picture lands on the
    // note.
    services_.SetTopmost(static_cast<WindowHandle>(winId()));
    if (const WindowHandle active = services_.ActiveWindow();
        active != 0 && !services_.IsProgramsOwnWindow(active))
        activeBefore_ = active;
    show();
    raise();
    activateWindow();
}

void config::TakeListNowOnScreen() {
    if (!listDue_ || refreshing_)
        return;
    listDue_ = false;
    Refresh();
}

void config::Refresh() {
    refreshing_ = true;
    RefreshWindowList(state_, services_, combo1_, note_.Handle());
    // The picked entry stays the current one: when the box loses the focus, the toolkit makes the
    // first entry that matches the text current, and would take the pick to a namesake.
    if (PickedWindow())
        combo1_->setCurrentIndex(combo1_->findData(*picked_));
    refreshing_ = false;
}

void config::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // The activation that follows the showing finds the list taken already.
    if (listDue_)
        TakeListNowOnScreen();
    else if (listTakenOnScreen_)
        listTakenOnScreen_ = false;
    else if (!refreshing_)
        Refresh();
    services_.SetTopmost(static_cast<WindowHandle>(winId()));
}

void config::closeEvent(QCloseEvent* event) {
    // The dialog has no close box: a close request from the window manager
    // must not lose what was typed. Only a successful apply hides it.
    event->ignore();
}

bool config::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && listDue_ &&
        windowHandle()->isExposed()) {
        // Once the expose is handled: the refresh lets events run.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (listDue_ && isVisible()) {
                    listTakenOnScreen_ = true;
                    TakeListNowOnScreen();
                }
            },
            Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    // Pressed on the pick button and dragged onto a window: the press's own hold of the pointer
    // brings the release here, wherever it lands, on every window system. A release on the
    // button itself is a click, which starts a pick that waits for the next click.
    if (watched == pickButton_ && picking_ == PickMode::None &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease)) {
        // A mouse event only: the filter sees every event of the button (a polish, a paint).
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            QApplication::setOverrideCursor(Qt::CrossCursor);
            draggingPick_ = true;
        } else if (event->type() == QEvent::MouseButtonRelease && draggingPick_) {
            draggingPick_ = false;
            QApplication::restoreOverrideCursor();
            if (!pickButton_->rect().contains(mouse->position().toPoint())) {
                pickButton_->setDown(false);
                OnPicked(services_.TopLevelWindowUnderPointer());
                return true;
            }
        }
    }
    if (picking_ != PickMode::None) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            EndPick();
            return true;
        }
        // The toolkit's grab brings every click to the pick button, wherever it lands.
        if (picking_ == PickMode::Toolkit && watched == pickButton_ &&
            event->type() == QEvent::MouseButtonRelease) {
            OnPicked(services_.TopLevelWindowUnderPointer());
            return true;
        }
        if (picking_ == PickMode::Toolkit && watched == pickButton_ &&
            event->type() == QEvent::MouseButtonPress)
            return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == check1_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        check1_->click();
        return true;
    }
    if (watched == text1_ && key->modifiers() & Qt::ControlModifier) {
        if (key->key() == Qt::Key_Tab)
            return focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
        if (key->key() == Qt::Key_Backtab)
            return focusNextPrevChild(false);
    }
    return QWidget::eventFilter(watched, event);
}

void config::StartPick() {
    if (picking_ != PickMode::None || pickTries_ > 0)
        return;
    TryToStartPick();
}

void config::TryToStartPick() {
    // The window manager, or another program, holds the pointer for a moment at many a click;
    // only a hold that lasts is worth a message.
    constexpr int MostTries = 20;
    constexpr std::chrono::milliseconds BetweenTries(50);
    if (!isVisible()) {
        pickTries_ = 0;
        return;
    }
    switch (services_.BeginPick([this](WindowHandle window) { OnPicked(window); })) {
    case WindowServices::PickStart::Started:
        picking_ = PickMode::Services;
        break;
    case WindowServices::PickStart::Refused:
        if (++pickTries_ < MostTries) {
            QTimer::singleShot(BetweenTries, this, &config::TryToStartPick);
            return;
        }
        pickTries_ = 0;
        ShowPickFailure(QStringLiteral(
            "Another program holds the pointer just now. Try again once it lets go."));
        return;
    case WindowServices::PickStart::ByToolkit:
        pickButton_->grabMouse(Qt::CrossCursor);
        picking_ = PickMode::Toolkit;
        break;
    }
    pickTries_ = 0;
    pickButton_->setDown(true);
    // Escape cancels, whichever control has the keyboard.
    qApp->installEventFilter(this);
}

void config::EndPick() {
    if (picking_ == PickMode::None)
        return;
    qApp->removeEventFilter(this);
    if (picking_ == PickMode::Services)
        services_.CancelPick();
    else
        pickButton_->releaseMouse();
    picking_ = PickMode::None;
    pickButton_->setDown(false);
}

void config::OnPicked(WindowHandle window) {
    EndPick();
    // A click on the note or on this dialog is the user changing their mind.
    if (IsOwnWindow(window))
        return;
    if (window == 0) {
        ShowPickFailure(QStringLiteral(
            "There is no window there to stick to. Click on a window of another program."));
        return;
    }
    // The entry is found by its window, so that of two windows titled alike the one pointed at
    // is chosen. A window that has come up since the list was taken needs a new list.
    int at = combo1_->findData(window);
    if (at < 0) {
        Refresh();
        at = combo1_->findData(window);
    }
    if (at < 0) {
        ShowPickFailure(QStringLiteral(
            "That window has no title to list it by, so the note cannot stick to it."));
        return;
    }
    combo1_->setCurrentIndex(at);
    picked_ = window;
    activateWindow();
    combo1_->setFocus(Qt::OtherFocusReason);
}

void config::ShowPickFailure(const QString& why) {
    ShowMessage(this, QStringLiteral("No window was picked."), why, pickButton_);
}

void config::OnApply() {
    const ApplyChoices choices{combo1_->currentText().toStdString(),
                               text1_->toPlainText().toStdString(),
                               combo2_->currentText().toStdString(), PickedWindow()};
    // The apply leaves the note's visibility alone until it has succeeded, and then shows it:
    // hidden and shown again at once, the window would be unmapped and mapped, and the window
    // manager would drop it from the top band.
    const ApplyOutcome outcome =
        Apply(state_, choices, *this, services_,
              [this](const PixelRect& place) { return note_.UnitsAtPlace(place); });
    if (outcome) {
        note_.SetFindAgain(findAgainBox_->isChecked());
        return;
    }
    emit ApplyFailed();
    QString why;
    if (outcome.Type == ApplyOutcome::TooFar)
        why = QStringLiteral("The note is more than %L1 pixels from that window, farther than any "
                             "desktop reaches: move the note nearer to it and apply again.")
                  .arg(MaxOffsetPixels);
    // The chooser is where the failure is mended: another window, or a title typed anew.
    ShowMessage(this, QStringLiteral("Error in applying information."), why, combo1_);
}

std::optional<WindowHandle> config::PickedWindow() const {
    if (!picked_)
        return std::nullopt;
    // Held across refreshes of the list; the entry's text is the window's title as last listed.
    const int at = combo1_->findData(*picked_);
    if (at < 0 || combo1_->itemText(at) != combo1_->currentText())
        return std::nullopt;
    return picked_;
}

void config::ShowNote() {
    note_.ShowNote();
}
void config::SetLastTarget(const PixelRect& followed) {
    NoteState& note = note_.State();
    note.LastTargetLeft = followed.Left;
    note.LastTargetTop = followed.Top;
    note.LastTargetRect = followed;
}
bool config::IsOwnWindow(WindowHandle window) const {
    if (window == 0)
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->testAttribute(Qt::WA_WState_Created) &&
            static_cast<WindowHandle>(widget->winId()) == window)
            return true;
    }
    return false;
}
float config::NoteLeft(const Units& units) const {
    return note_.LeftTwips(units);
}
float config::NoteTop(const Units& units) const {
    return note_.TopTwips(units);
}
void config::SetStatus(const std::string& status) {
    note_.SetStatusText(FromUtf8(status));
}
void config::SetNoteText(const std::string& text) {
    note_.SetNoteText(FromUtf8(text));
}
void config::SetNoteColour(Colour colour) {
    note_.SetColour(colour);
}
void config::SetFollowing(bool on) {
    note_.SetFollowing(on);
}
void config::HideDialog() {
    EndPick();
    // Before the hide, so that the system never picks another window to activate meanwhile.
    if (isActiveWindow() && activeBefore_ != 0)
        services_.GiveBackActivation(activeBefore_);
    activeBefore_ = 0;
    hide();
    listDue_ = false;
    listTakenOnScreen_ = false;
    // The list is taken anew at every open, so the hidden dialog keeps none of it (on a crowded
    // desktop, a few hundred titles).
    ReplaceEntries(combo1_, {});
    // Once the hide has been handled: what the open took is free by then.
    QMetaObject::invokeMethod(
        this, [] { GiveBackFreedMemory(); }, Qt::QueuedConnection);
}

ConfigLauncher::ConfigLauncher(AttachmentState& state, WindowServices& services, Form1& note)
    : QObject(&note), state_(state), services_(services), note_(note) {
    connect(&note, &Form1::StarPressed, this, [this] {
        if (!dialog_)
            dialog_ = new config(state_, services_, note_);
        dialog_->Open();
        services_.KeepAbove(static_cast<WindowHandle>(dialog_->winId()), note_.Handle());
        KeepDialogAboveNote();
    });
}

// The tick raises the attached note above the windows that cover it: an open dialog goes back
// above it each time, or it would be buried under the note it configures. Only while it is
// open: the ticks of a note left alone have nothing to do here.
void ConfigLauncher::KeepDialogAboveNote() {
    if (keepingAbove_)
        return;
    keepingAbove_ = connect(&note_, &Form1::FollowTicked, this, [this] {
        if (dialog_ && dialog_->isVisible()) {
            const auto dialog = static_cast<WindowHandle>(dialog_->winId());
            services_.SetTopmost(dialog);
            services_.KeepAbove(dialog, note_.Handle());
            return;
        }
        disconnect(keepingAbove_);
        keepingAbove_ = {};
    });
}

ConfigLauncher::~ConfigLauncher() {
    delete dialog_;
}
