// SPDX-FileCopyrightText: 2026 Ranvo Networks
// SPDX-License-Identifier: Apache-2.0

#include "console/tform1.h"
#include "dialogs/messageboxes.h"
#include "dialogs/taboutbox.h"

#include <QApplication>
#include <QFileInfo>

#include <exception>
#include <optional>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {

QString exceptionClassName(const std::exception &exception)
{
    const char *name = typeid(exception).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    if (char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status)) {
        const QString readable = QString::fromLatin1(demangled);
        std::free(demangled);
        return readable;
    }
#endif
    return QString::fromLatin1(name);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(TAboutBox::programIcon());

    // The main window creates the New IP Address dialog and the About box after
    // itself. If any of them cannot be created there is nothing to run.
    std::optional<TForm1> Form1;
    try {
        Form1.emplace();
    } catch (const std::exception &failure) {
        Ranvo::ShowStartupFailure(Ranvo::StartupFailureText(
            exceptionClassName(failure), QFileInfo(QCoreApplication::applicationFilePath()).fileName(), 0,
            QString::fromLocal8Bit(failure.what())));
        return 1;
    }

    Form1->show();
    return app.exec();
}
