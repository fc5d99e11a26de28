// SPDX-License-Identifier: MIT
// Linux: the display check before Qt starts (Wayland first on a Wayland
// session, X11 as the fallback, or the platforms chosen by hand), and the
// window system of the platform Qt then started on. The only place that
// compares platforms' names.

#include "WindowSystemLinux.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace toolkit {

namespace {

bool IsWayland(const std::string& platform)
{
    return platform.rfind("wayland", 0) == 0;
}

// The names of the platforms Qt has, from its plugins' own metadata.
std::vector<std::string> PlatformsQtHas()
{
    std::vector<std::string> names;
    const QDir folder(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (const QString& file : folder.entryList(QDir::Files)) {
        const QJsonArray keys = QPluginLoader(folder.filePath(file))
                                    .metaData()
                                    .value(QLatin1String("MetaData"))
                                    .toObject()
                                    .value(QLatin1String("Keys"))
                                    .toArray();
        for (const QJsonValue& key : keys)
            names.push_back(key.toString().toLower().toStdString());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

char XkbLatinLetter(unsigned keycode)
{
    // The letter rows as the keys stand, whatever the layout prints on them.
    static constexpr struct {
        unsigned first;
        const char* letters;
    } rows[] = {{24, "qwertyuiop"}, {38, "asdfghjkl"}, {52, "zxcvbnm"}};
    for (const auto& row : rows)
        if (keycode >= row.first && keycode < row.first + std::char_traits<char>::length(row.letters))
            return row.letters[keycode - row.first];
    return 0;
}

std::unique_ptr<WindowSystem> MakeWindowSystem(const std::string& platform)
{
    if (platform == "xcb")
        return MakeX11();
    if (IsWayland(platform))
        return MakeWayland();
    return std::make_unique<WindowSystem>();
}

DisplayCheck PrepareDisplay(const std::string& chosen)
{
    DisplayCheck check;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const auto waylandReached = [&] { return std::getenv("WAYLAND_SOCKET") || (wayland && WaylandReachable(wayland)); };
    const auto x11Reached = [&] {
        if (!check.held && x11 && *x11)
            check.held = X11Reachable(x11);
        return check.held != nullptr;
    };
    const std::string tried = "no X11 or Wayland display to show the window on: " +
        std::string(wayland ? "the Wayland display \"" + std::string(wayland) + "\" cannot be reached"
                            : "WAYLAND_DISPLAY is not set") +
        (x11 && *x11 ? ", the X11 display \"" + std::string(x11) + "\" cannot be opened" : ", DISPLAY is not set");
    if (chosen.empty()) {
        if (waylandReached() || x11Reached()) {
            // A Wayland session gets a native Wayland window, with X11 as the fallback.
            if (wayland)
                qputenv("QT_QPA_PLATFORM", "wayland;xcb");
            return check;
        }
        check.missing = tried;
        return check;
    }
    // Chosen by hand: Qt takes the first of the names that starts, and ends
    // the program with an abort when none does; the same is asked here first.
    std::vector<std::string> has, unknown;
    bool display = false;
    std::size_t from = 0;
    while (from <= chosen.size()) {
        const std::size_t to = std::min(chosen.find(';', from), chosen.size());
        std::string name = chosen.substr(from, to - from);
        name = name.substr(0, name.find(':'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        from = to + 1;
        if (name == "xcb" || IsWayland(name)) {
            display = true;
            if (name == "xcb" ? x11Reached() : waylandReached())
                return check;
            continue;
        }
        if (name.empty())
            continue;
        // only here are the plugins read: the display's names need none
        if (has.empty())
            has = PlatformsQtHas();
        if (std::find(has.begin(), has.end(), name) != has.end())
            return check;
        unknown.push_back(name);
    }
    if (display || unknown.empty() || has.empty()) {
        check.missing = tried;
        return check;
    }
    std::string line = "Qt has no platform \"" + unknown.front() + "\"";
    for (std::size_t i = 1; i < unknown.size(); ++i)
        line += i + 1 < unknown.size() ? ", \"" + unknown[i] + "\"" : " or \"" + unknown[i] + "\"";
    line += "; it has ";
    for (std::size_t i = 0; i < has.size(); ++i)
        line += (i == 0 ? "" : i + 1 < has.size() ? ", " : " and ") + has[i];
    check.missing = line;
    return check;
}

} // namespace toolkit
