#pragma once

#include "app/ServicesNotifier.h"
#include "dialog/config.h"
#include "note/Form1.h"
#include "platform/x11/X11WindowServices.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/WidgetHelpers.h"

#include <QStringList>

namespace kleevo::test {

// The note and its dialog on the session's X display, reading other programs' windows through
// the real X11 services, as in the program.
class RealDialogTest : public ::testing::Test {
protected:
    RealDialogTest() {
        note.show();
        dialog.show();
    }

    // What the dialog does at each activation.
    void Refresh() { RefreshWindowList(state, services, dialog.Combo1(), note.Handle()); }

    QStringList ChooserItems() const { return test::ComboItems(dialog.Combo1()); }

    TestDesktop desktop; // the other programs
    AttachmentState state;
    X11WindowServices services;
    ServicesNotifier notifier{services};
    Form1 note{state, services};
    config dialog{state, services, note};
};

} // namespace kleevo::test
