// The Windows game as a player meets it: build-windows/ZELVIK/ZELVIK.exe as
// it stands (nothing on WINEPATH), under Wine in a private prefix on an Xvfb
// of its own, driven only through the X server (XTest keys and clicks,
// window pixels read back), inside a D-Bus session of its own with private
// HOME and XDG folders. Wine draws the window's frame itself, as Windows
// does: the X window is the whole window, frame and all, and the client area
// lies inside it. The ball is followed wherever it is seen, so a slow
// machine makes the test slower, never wrong. Pictures of the window before
// a game and in play are left beside the test, to be looked at.
//   e2e_wine PATH-TO-ZELVIK.exe PATH-TO-wine_prefix.sh PICTURE-FOLDER LINUX-PICTURE.png

// Before Xlib, whose macros (Status) Qt's headers cannot stand.
#include <QImage>
#include <QRect>

#include "XHarness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/wait.h>

using namespace xharness;

namespace {

const unsigned long yellow = 0xFFFF00, teal = 0x008080, black = 0x000000;

// The client area inside Wine's frame.
struct Client {
    Display* d;
    Window w;
    int x, y;
    unsigned long At(int cx, int cy) const { return Pixel(d, w, x + cx, y + cy); }
    // The grid cell (column, row, from 0) whose middle shows the ball's
    // colour; -1, -1 when none does.
    std::pair<int, int> BallCell() const
    {
        const std::vector<unsigned long> field = Pixels(d, w, x, y, 420, 361);
        if (field.empty())
            return {-1, -1};
        for (int row = 0; row * 30 + 15 < 361; ++row)
            for (int column = 0; column < 14; ++column)
                if (field[static_cast<std::size_t>((row * 30 + 15) * 420 + column * 30 + 15)] == teal)
                    return {column, row};
        return {-1, -1};
    }
    void Save(const std::string& path) const
    {
        const std::vector<unsigned long> pixels = Pixels(d, w, x, y, 561, 361);
        if (pixels.empty())
            return;
        QImage image(561, 361, QImage::Format_RGB32);
        for (int row = 0; row < 361; ++row)
            for (int column = 0; column < 561; ++column)
                image.setPixel(column, row, static_cast<QRgb>(pixels[static_cast<std::size_t>(row * 561 + column)]));
        Check(image.save(QString::fromStdString(path)), "a picture of the window is left in " + path);
    }
};

int Run(const std::string& exe, const std::string& script, const std::string& pictures, const std::string& linuxPicture)
{
    const std::string dir = PrivateFolder("zelvik-wine");
    Check(std::system(("bash '" + script + "' create '" + dir + "'").c_str()) == 0,
          "a private Wine prefix on an Xvfb of its own is made");
    struct Removed {
        std::string command;
        ~Removed() { [[maybe_unused]] const int rc = std::system(command.c_str()); }
    } removed {"bash '" + script + "' remove '" + dir + "'"};
    std::string display;
    if (FILE* f = std::fopen((dir + "/display").c_str(), "r")) {
        char line[32] = {};
        if (std::fgets(line, sizeof line, f))
            display = ":" + std::string(line, std::strcspn(line, "\n"));
        std::fclose(f);
    }
    Display* d = display.size() > 1 ? XOpenDisplay(display.c_str()) : nullptr;
    // Wine makes and destroys windows of its own as it goes (input method,
    // drag and drop): one may be gone by the time it is looked at.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Check(d != nullptr, "the prefix's Xvfb answers");
    if (!d)
        return Summary();

    Child game;
    Start(game, {"bash", script, "run", dir, "-", exe}, {"LC_ALL=C.UTF-8"});
    // Wine's own start-up comes first: seconds, more under load.
    const Window w = WaitForWindow(d, "Hobrenne ~ Quenlar", 120);
    Check(w != 0, "a window titled exactly \"Hobrenne ~ Quenlar\" is mapped");
    if (!w)
        return Summary();

    // The frame Windows draws for a fixed-size window with a title: borders
    // of one width on the left, right and bottom, and the title bar above.
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    const int border = (a.width - 561) / 2, top = a.height - 361 - border;
    Check(a.width > 561 && (a.width - 561) % 2 == 0 && top > border,
          "the window is the 561 x 361 client area in a frame with a title bar (" + std::to_string(a.width) + " x " +
              std::to_string(a.height) + ")");
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    Check(std::abs(x - (1280 - a.width) / 2) <= 1 && std::abs(y - (1024 - a.height) / 2) <= 1,
          "the window, frame and all, is centred on the screen (at " + std::to_string(x) + ", " + std::to_string(y) +
              ")");
    const Client c {d, w, border, top};

    // The client area is where it was reckoned: the instructions show at
    // their place in it.
    Check(WaitFor([&] { return c.At(60, 100) == yellow; }, 60), "the yellow instructions show at start");
    c.Save(pictures + "/wine-start.png");

    // Wine sees none of the machine's fonts: the captions are drawn in the
    // face the game ships, as wide as in the Linux picture.
    const auto inkWidth = [](const std::function<unsigned long(int, int)>& at, QRect area) {
        int left = area.right() + 1, right = area.left() - 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const unsigned long p = at(x, y);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return right - left + 1;
    };
    const QRect timeLeft(420 + 4, 290, 72, 17);
    const QImage linux(QString::fromStdString(linuxPicture));
    const int onLinux = inkWidth([&](int x, int y) { return linux.pixel(x, y) & 0xFFFFFF; }, timeLeft);
    const int underWine = inkWidth([&](int x, int y) { return c.At(x, y); }, timeLeft);
    Check(!linux.isNull() && onLinux > 30 && std::abs(underWine - onLinux) <= 1,
          "\"Time Left\" is drawn in the shipped face: " + std::to_string(underWine) + " px wide, " +
              std::to_string(onLinux) + " in the Linux picture");

    // Start, clicked.
    Click(d, w, c.x + 420 + 28 + 42, c.y + 16 + 14);
    Check(WaitFor([&] { return c.At(60, 100) != yellow && c.BallCell().first == 6; }, 60),
          "a click on Start begins level 1: the instructions go, the ball is in its column");
    // Followed down its column: each cell it is seen in lies lower than the
    // last, until it has been seen in three.
    const std::vector<int> rows = FollowDown([&] { return c.BallCell(); }, 6);
    c.Save(pictures + "/wine-play.png");

    // R turns it: it goes on along its row, to the right.
    const int turnedAt = c.BallCell().second;
    Key(d, XK_r);
    std::pair<int, int> turned {-1, -1};
    const bool turnedRight = WaitFor(
                                 [&] {
                                     turned = c.BallCell();
                                     return turned.first > 6 || turned.first < 0;
                                 },
                                 60) &&
        turned.first > 6 && turned.second >= turnedAt && turned.second <= turnedAt + 1;
    Check(turnedRight,
          "R turns the ball to the right along its row (seen in column " + std::to_string(turned.first) + ", row " +
              std::to_string(turned.second) + ")");

    // A click on Pause: the field turns black and the ball stays where it is.
    Click(d, w, c.x + 420 + 28 + 42, c.y + 84 + 14);
    Check(WaitFor([&] { return c.At(10, 200) == black; }, 60), "a click on Pause turns the field black");
    const auto pausedAt = c.BallCell();
    Key(d, XK_p);
    Check(WaitFor([&] { return c.At(10, 200) != black; }, 60), "P goes on with the game");
    Check(pausedAt.first >= turned.first && pausedAt.second == turned.second,
          "the ball waited in its row while paused");
    Check(WaitFor([&] { return c.At(10, 200) == black && c.BallCell().first < 0; }, 60),
          "the window turns black when the ball leaves it: the game is lost");

    // What the close box sends, which Wine gives the game as WM_CLOSE.
    RequestClose(d, w);
    const int status = game.Wait(60);
    Check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "closing the window ends the game with exit status 0 (" + std::to_string(status) + ")");

    // Every other way a Windows game is ended, each on a game of its own.
    const std::pair<const char*, std::function<void(Window, pid_t)>> ends[] = {
        {"Alt+F4",
         [&](Window shown, pid_t) {
             XSetInputFocus(d, shown, RevertToParent, CurrentTime);
             XSync(d, False);
             Key(d, XK_F4, true);
         }},
        {"the end of the session (a log-off)",
         [&](Window, pid_t) {
             [[maybe_unused]] const int rc = std::system(("bash '" + script + "' end-session '" + dir + "'").c_str());
         }},
        // wine started from a terminal is a console program's console: the
        // terminal's Ctrl+C reaches the game as the console's.
        {"Ctrl+C in the console it was started from", [&](Window, pid_t pid) { kill(pid, SIGINT); }},
    };
    for (const auto& [how, end] : ends) {
        Child again;
        Start(again, {"bash", script, "run", dir, "-", exe}, {"LC_ALL=C.UTF-8"});
        const Window shown = WaitForWindow(d, "Hobrenne ~ Quenlar", 120);
        Check(shown != 0, std::string("the game is shown again, to be ended by ") + how);
        if (!shown)
            continue;
        const Client shownGame {d, shown, border, top};
        Check(WaitFor([&] { return shownGame.At(60, 100) == yellow; }, 60), "and it has drawn its window");
        end(shown, again.pid);
        const int ended = again.Wait(60);
        Check(WIFEXITED(ended) && WEXITSTATUS(ended) == 0,
              std::string(how) + " ends the game with exit status 0 (" + std::to_string(ended) + ")");
    }
    XCloseDisplay(d);
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::string(argv[1]) == "--in-session")
        return Run(argv[2], argv[3], argv[4], argv[5]);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: e2e_wine PATH-TO-ZELVIK.exe PATH-TO-wine_prefix.sh PICTURE-FOLDER LINUX-PICTURE.png\n");
        return 2;
    }
    return InPrivateSession(argv[0], {argv[1], argv[2], argv[3], argv[4]});
}
