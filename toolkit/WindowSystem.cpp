// SPDX-License-Identifier: MIT
// What every window system does unless its own file says otherwise, and the
// window system Qt started on, made once.

#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

namespace toolkit {

WindowSystem& WindowSystem::Current()
{
    static const std::unique_ptr<WindowSystem> current =
        MakeWindowSystem(QGuiApplication::platformName().toStdString());
    return *current;
}

void WindowSystem::ShowKeeping(QWidget* window, Qt::Alignment)
{
    window->show();
}

} // namespace toolkit
