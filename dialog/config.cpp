#include "config.h"

#include "Fonts.h"
#include "Form1.h"
#include "ScreenUnits.h"
#include "WindowList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace kleevo;

namespace {

constexpr float ClientWidth = 4470;
constexpr float ClientHeight = 2145;
constexpr qreal DialogPointSize = 8.25;

const QColor Yellow(255, 255, 0);

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The box's list becomes entries; the text in the box stays as it was (a new first entry would
// otherwise take its place).
void ReplaceEntries(QComboBox* box, const QStringList& entries) {
    const QString typed = box->currentText();
    box->clear();
    box->addItems(entries);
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
    ReplaceEntries(chooser, entries);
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

    Label1 = label("Stick to program:");
    place(Label1, 45, 75, 1755, 255);

    Combo1 = new QComboBox(this);
    Combo1->setEditable(true);
    // The text is matched exactly as typed: no completion may change it, and
    // Enter must not add it to the list.
    Combo1->setCompleter(nullptr);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    // The box is placed by hand, so its size is never worked out from its entries: that would
    // measure every title on the list when the dialog first shows.
    Combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo1->setEditText(FromUtf8(NotStickyEntry));
    Paint(Combo1, QPalette::Base);
    Paint(Combo1, QPalette::Button);
    place(Combo1, 1440, 30, 2970, 345);

    Label2 = label("Stick on Text:");
    place(Label2, 60, 480, 1755, 255);

    Text1 = new QPlainTextEdit(this);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Line breaks are kept as the toolkit's own, never as stray carriage returns.
    Text1->setPlainText(QStringLiteral(
        "Welcome to Kleevo, Click \non the top-right star to config.\n\nHave Fun!\n"));
    Paint(Text1, QPalette::Base);
    place(Text1, 1440, 465, 2940, 780);

    Label3 = label("Sticky Colour:");
    place(Label3, 30, 1320, 1755, 255);

    Combo2 = new QComboBox(this);
    for (std::string_view name : ColourNames)
        Combo2->addItem(FromUtf8(name));
    Combo2->setCurrentIndex(-1);
    Paint(Combo2, QPalette::Base);
    Paint(Combo2, QPalette::Button);
    place(Combo2, 1425, 1290, 2940, 345);

    Check1 = new QPushButton(QStringLiteral("Apply"), this);
    Check1->setFont(QApplication::font());
    Paint(Check1, QPalette::Button);
    place(Check1, 3075, 1710, 1275, 345);
    connect(Check1, &QPushButton::clicked, this, &config::OnApply);

    const QRect client = LogicalRectFromTwips(*this, 0, 0, ClientWidth, ClientHeight);
    setFixedSize(client.size());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void config::Open() {
    // The list is taken before the dialog goes up, while the X server is quiet: once the window
    // manager is at work on the dialog, the same snapshot takes two or three times as long on a
    // crowded desktop. The activation that follows finds the list fresh. A dialog that is
    // active already gets no activation, and keeps its list as before.
    if (!isActiveWindow() && !refreshing_) {
        Refresh();
        refreshedForActivation_ = true;
    }
    show();
    raise();
    activateWindow();
}

void config::Refresh() {
    refreshing_ = true;
    RefreshWindowList(state_, services_, Combo1, note_.Handle());
    refreshing_ = false;
}

void config::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    if (refreshedForActivation_)
        refreshedForActivation_ = false;
    else if (!refreshing_)
        Refresh();
    services_.SetTopmost(static_cast<WindowHandle>(winId()));
}

void config::closeEvent(QCloseEvent* event) {
    // The dialog has no close box: a close request from the window manager
    // must not lose what was typed. Only a successful apply hides it.
    event->ignore();
}

void config::OnApply() {
    const ApplyChoices choices{Combo1->currentText().toStdString(),
                               Text1->toPlainText().toStdString(),
                               Combo2->currentText().toStdString()};
    noteHideDue_ = false;
    const bool applied = Apply(state_, choices, *this, note_.ScreenUnits());
    // The apply hides the note first and shows it again at its end. Carried out on the screen,
    // that pair unmaps and maps the window at once: the window manager drops it from the top
    // band, and a run of applies quicker than the window manager (Apply clicked faster than the
    // program) can leave the note withdrawn while the toolkit takes it for shown, so that nothing
    // ever shows it again. Only a hide that stands is carried out.
    if (noteHideDue_)
        note_.hide();
    if (applied)
        return;
    emit ApplyFailed();
    // Modal to the dialog only: the follow timer keeps ticking and the note's
    // cross still ends the program while the message is open.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kleevo"),
                    QStringLiteral("Error in applying information."), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

void config::HideNote() {
    noteHideDue_ = true;
}
void config::ShowNote() {
    noteHideDue_ = false;
    if (!note_.isVisible())
        note_.show();
}
float config::NoteLeft() const {
    return note_.Left();
}
float config::NoteTop() const {
    return note_.Top();
}
void config::SetStatus(const std::string& status) {
    note_.Label2->setText(FromUtf8(status));
}
void config::SetNoteText(const std::string& text) {
    note_.Label1->setText(FromUtf8(text));
}
void config::SetNoteColour(Colour colour) {
    note_.SetColour(colour);
}
void config::SetFollowing(bool on) {
    note_.SetFollowing(on);
}
void config::HideDialog() {
    hide();
    // The list is taken anew at every open, so the hidden dialog keeps none of it (on a crowded
    // desktop, a few hundred titles).
    ReplaceEntries(Combo1, {});
}

ConfigLauncher::ConfigLauncher(AttachmentState& state, WindowServices& services, Form1& note)
    : QObject(&note), state_(state), services_(services), note_(note) {
    connect(&note, &Form1::StarPressed, this, [this] {
        if (!dialog_)
            dialog_ = new config(state_, services_, note_);
        dialog_->Open();
    });
    // The tick raises the attached note above every window, ten times a second: an open dialog
    // goes back above it each time, or it would be buried under the note it configures.
    connect(&note, &Form1::FollowTicked, this, [this] {
        if (dialog_ && dialog_->isVisible())
            services_.SetTopmost(static_cast<WindowHandle>(dialog_->winId()));
    });
}

ConfigLauncher::~ConfigLauncher() {
    delete dialog_;
}
