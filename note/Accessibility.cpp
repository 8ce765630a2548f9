/*
 * Gives assistive technology a role for the program's own widgets and splits one picture into two
 * buttons that can be pressed. The toolkit calls the factory with a class name and an object, and
 * the factory answers with an interface or null. For the corner picture that is a group, which
 * makes its two button interfaces when they are first asked for and registers them with the
 * toolkit. Each button reads its place and visibility from the picture and sends a press back to
 * it.
 */
#include "note/Accessibility.h"

#include "note/CornerButtons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>

namespace {

using Button = CornerButtons::Button;

// One of the two buttons: a half of the picture, with no widget of its own.
class CornerButtonInterface final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CornerButtonInterface(CornerButtons* picture, Button button)
        : picture_(picture), button_(button) {}

    bool isValid() const override { return picture_ != nullptr; }
    // With no object behind it, the toolkit cannot tie this interface to a widget's lifetime, so
    // the group registers it and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return picture_ ? picture_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(picture_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return CornerButtons::Name(button_);
        case QAccessible::Description:
            return CornerButtons::Description(button_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    // The half of the box the button is pressed in: the star's half takes the middle.
    QRect rect() const override {
        if (!picture_)
            return {};
        // The two halves meet without overlap: at a width of 31, half is 15, the star takes
        // columns 0 to 15 and the cross 16 to 30.
        const int half = picture_->width() / 2;
        const QRect local =
            button_ == Button::Star
                ? QRect(0, 0, half + 1, picture_->height())
                : QRect(half + 1, 0, picture_->width() - half - 1, picture_->height());
        return local.translated(picture_->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !picture_ || !picture_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the result is a void pointer: it must hold the address of the
        // action base, which differs from that of the interface base.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && picture_)
            picture_->PressLater(button_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Becomes null when the picture is destroyed, so a button still held by a client reports
    // itself invalid instead of reading freed memory.
    QPointer<CornerButtons> picture_;
    Button button_;
};

// The picture of the star and the cross: a group of the two buttons.
class CornerButtonsInterface final : public QAccessibleWidget {
public:
    explicit CornerButtonsInterface(CornerButtons* picture)
        : QAccessibleWidget(picture, QAccessible::Grouping) {}
    // Registering handed the buttons to the toolkit's cache, so they are removed through it by id;
    // an id of 0 marks a button never made.
    ~CornerButtonsInterface() override {
        for (const QAccessible::Id id : ids_)
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(ids_.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Made once and then looked up by id, so repeated calls return the same pointer, which
        // indexOfChild compares. The array is mutable because this happens in a const method.
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new CornerButtonInterface(
                static_cast<CornerButtons*>(widget()), index == 0 ? Button::Star : Button::Cross));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Ids still 0 are skipped, so a search creates no button.
        for (int i = 0; i < childCount(); ++i)
            if (ids_[static_cast<std::size_t>(i)] != 0 && this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* button = child(i); button->rect().contains(x, y))
                return button;
        return nullptr;
    }

private:
    mutable std::array<QAccessible::Id, 2> ids_{};
};

// The toolkit tries an object's class name first and then those of its base classes; null lets it
// go on to the next. The names are compared as text, so renaming one of these classes, or moving
// it into a namespace, loses its role without a compile error.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("CornerButtons"))
        return new CornerButtonsInterface(static_cast<CornerButtons*>(widget));
    if (className == QLatin1String("Picture"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("config"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

// Interfaces are cached per object, so a widget queried before this call keeps the one it got
// then.
void kleevo::InstallAccessibility() {
    // The toolkit keeps a factory once, however often it is installed.
    QAccessible::installFactory(Factory);
}
