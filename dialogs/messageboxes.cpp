// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "messageboxes.h"

#include "windowplacement.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace Ranvo {

namespace {

// A message box opens in the middle of the screen, not over the window it belongs to.
class ScreenCentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::LayoutRequest)
            return QMessageBox::event(event);
        // QMessageBox fixes its size again at every layout request. While a compositor
        // holds the box at its own size, going back to the fixed one would break the
        // protocol, and the compositor would end the program: the box lays out its
        // contents in the compositor's size instead. Its texts do not change while it
        // is shown, so the size it would fix is the one it comes back to.
        if (HeldAtCompositorSize(this))
            return QDialog::event(event);
        // Otherwise the size it fixes is its designed size, kept at once, before the
        // next event: that may be a compositor's request to enlarge it.
        const bool handled = QMessageBox::event(event);
        if (isVisible())
            KeepDesignedSize(this);
        return handled;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // QMessageBox fixes its size here; the position follows from that size.
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            CentreOnScreen(this, parentWidget() ? parentWidget()->window() : nullptr);
            KeepDesignedSize(this);
        }
    }
};

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
             QPointer<QDialog> *shown = nullptr)
{
    ScreenCentredMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Texts can carry what a device or the system said: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // The icon says what kind of message this is; a screen reader says it in words.
    if (auto *iconLabel = box.findChild<QLabel *>(u"qt_msgboxex_icon_label"_s))
        iconLabel->setAccessibleName(icon == QMessageBox::Critical ? u"Error"_s : u"Information"_s);
    if (shown)
        *shown = &box;
    box.exec();
}

} // namespace

void ShowInformation(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::Information, u"Information"_s, text);
}

void ShowError(QWidget *parent, const QString &text, QPointer<QDialog> *shown)
{
    showBox(parent, QMessageBox::Critical, u"Error"_s, text, shown);
}

void ShowApplicationError(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::Critical, ApplicationTitle(), WithClosingFullStop(text));
}

QString ApplicationTitle(QStringView programPath)
{
    QStringView name = programPath;
    if (const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')); separator >= 0)
        name = name.sliced(separator + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return {};
    return name.first(1).toString() + name.sliced(1).toString().toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

QString WithClosingFullStop(const QString &text)
{
    if (!text.isEmpty() && text.back() > u'.')
        return text + u'.';
    return text;
}

QString StartupFailureText(const QString &exceptionClass, const QString &module, quintptr address,
                           const QString &message)
{
    return u"Exception %1 in module %2 at %3.\n%4\n"_s.arg(
        exceptionClass, module, u"%1"_s.arg(qulonglong(address), 8, 16, QChar(u'0')).toUpper(),
        WithClosingFullStop(message));
}

void ShowStartupFailure(const QString &text)
{
    showBox(nullptr, QMessageBox::Critical, u"Application Error"_s, text);
}

} // namespace Ranvo
