#pragma once

#include "core/Apply.h"
#include "core/AttachmentState.h"
#include "dialog/NoteTextBox.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class Form1;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// Retakes the window snapshot and fills the program chooser with "## Not
// Sticky ##" and every titled window but the note, each entry holding its
// window. The text the user typed or chose stays.
void RefreshWindowList(kleevo::AttachmentState& state, kleevo::WindowServices& services,
                       QComboBox* chooser, kleevo::WindowHandle note);

// The configuration dialog: the window to stick to, the note text, the colour.
class config : public QWidget, private kleevo::ApplyView {
    Q_OBJECT
public:
    config(kleevo::AttachmentState& state, kleevo::WindowServices& services, Form1& note);

    // Shows the dialog and makes it the active window, which refreshes its list.
    void Open();

    // The controls, all children of the dialog.
    QLabel* Label1() const { return label1_; }
    QComboBox* Combo1() const { return combo1_; }
    QLabel* Label2() const { return label2_; }
    NoteTextBox* Text1() const { return text1_; }
    QLabel* Label3() const { return label3_; }
    QComboBox* Combo2() const { return combo2_; }
    QPushButton* Check1() const { return check1_; }
    // Beyond the chooser: pick the window by pointing at it, and find it again when it comes back.
    QPushButton* PickButton() const { return pickButton_; }
    QCheckBox* FindAgainBox() const { return findAgainBox_; }

    // Starts a pick, as the pick button does: the next click on another program's window
    // chooses that window's entry; Escape or a click on one of the program's own windows cancels.
    void StartPick();
    bool Picking() const { return picking_ != PickMode::None; }

signals:
    // The failure message is about to be shown (the box is a child of the dialog).
    void ApplyFailed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnApply();
    // The window of the chooser entry the user picked, while the chooser shows that entry still.
    std::optional<kleevo::WindowHandle> PickedWindow() const;

    void ShowNote() override;
    float NoteLeft(const kleevo::Units& units) const override;
    float NoteTop(const kleevo::Units& units) const override;
    void SetStatus(const std::string& status) override;
    void SetNoteText(const std::string& text) override;
    void SetNoteColour(kleevo::Colour colour) override;
    void SetFollowing(bool on) override;
    void HideDialog() override;
    bool IsOwnWindow(kleevo::WindowHandle window) const override;
    void SetLastTarget(const kleevo::PixelRect& followed) override;

    QLabel* label1_;
    QComboBox* combo1_;
    QLabel* label2_;
    NoteTextBox* text1_;
    QLabel* label3_;
    QComboBox* combo2_;
    QPushButton* check1_;
    QPushButton* pickButton_;
    QCheckBox* findAgainBox_;

    // Who holds the pointer while a pick runs: the window services, or the toolkit where the
    // window system leaves the grab to it.
    enum class PickMode { None, Services, Toolkit };
    PickMode picking_ = PickMode::None;
    bool draggingPick_ = false; // the pick button pressed, the pointer not yet released
    void TryToStartPick();
    int pickTries_ = 0; // grabs refused so far, while a pick waits to start
    void EndPick();
    void OnPicked(kleevo::WindowHandle window);
    void ShowPickFailure(const QString& why);

    kleevo::AttachmentState& state_;
    kleevo::WindowServices& services_;
    Form1& note_;
    // Refreshes the list, one refresh at a time: a refresh lets events run, presses among them.
    void Refresh();
    bool refreshing_ = false;
    // Shown and not yet listed: the list is taken when the dialog is first exposed or active.
    bool listDue_ = false;
    bool listTakenOnScreen_ = false; // by the expose, before the activation came
    bool watchingExpose_ = false;
    void TakeListNowOnScreen();
    std::optional<kleevo::WindowHandle> picked_; // the window of the entry last picked
    // The window of another program that had the keyboard when the dialog opened: it gets it
    // back when the dialog hides.
    kleevo::WindowHandle activeBefore_ = 0;
};

// Opens the dialog at each star press of the note, creating it at the first.
// A child of the note, so the dialog ends with it.
class ConfigLauncher : public QObject {
    Q_OBJECT
public:
    ConfigLauncher(kleevo::AttachmentState& state, kleevo::WindowServices& services, Form1& note);
    ~ConfigLauncher() override;

    // The dialog, once the star has been pressed; null before.
    config* Dialog() const { return dialog_; }

private:
    void KeepDialogAboveNote();

    kleevo::AttachmentState& state_;
    kleevo::WindowServices& services_;
    Form1& note_;
    QPointer<config> dialog_;
    QMetaObject::Connection keepingAbove_;
};
