// SPDX-License-Identifier: MIT
// The Windows game as a player meets it, under Wine in a private prefix on
// an Xvfb of its own, driven only through the X server (XTest keys and
// clicks, window pixels read back), inside a D-Bus session of its own with
// private HOME and XDG folders. Wine draws the window's frame itself, as
// Windows does: the X window is the whole window, frame and all, and the
// client area lies inside it. The ball is followed wherever it is seen, so a
// slow machine makes the test slower, never wrong. Pictures of the window
// before a game and in play are left beside the test, to be looked at.
//   e2e_wine folder FOLDER ...     build-windows/ZELVIK/ZELVIK.exe as it
//                                  stands (nothing on WINEPATH), and every
//                                  way a Windows game is ended
//   e2e_wine installer SETUP.exe FOLDER ...
//                                  installed silently, started from its
//                                  Start-menu shortcut, played, installed
//                                  over, and removed again without a trace
//   e2e_wine zip ZIP FOLDER ...    unpacked outside the prefix, as on a USB
//                                  stick, played, and nothing written
//                                  outside its folder
// where ... is PATH-TO-wine_prefix.sh PICTURE-FOLDER LINUX-PICTURE.png

// Before Xlib, whose macros (Status) Qt's headers cannot stand.
#include <QImage>
#include <QRect>

#include "XHarness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <sys/wait.h>

using namespace xharness;

namespace {

const unsigned long yellow = 0xFFFF00, teal = 0x008080, black = 0x000000;

namespace fs = std::filesystem;

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char ch : s)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Text as Windows writes it in its files (UTF-16, little-endian).
std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (char ch : ascii) {
        wide += ch;
        wide += '\0';
    }
    return wide;
}

// Every file below folder, by its path from there, with its bytes.
std::vector<std::pair<std::string, std::string>> Files(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).generic_string(), Read(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

// What Wine itself writes in a prefix, whichever program runs, where a
// Windows keeps nothing or keeps it elsewhere: its own settings and caches
// (the fonts cached for the code page of the program that runs, the Linux
// menu entries it makes for Start-menu shortcuts), the OEM font it picks for
// that code page, the display's driver date and display key its display
// driver writes as a program first shows a window. And two keys that every
// Windows has and a fresh prefix lacks, made empty: the one of the per-user
// programs' entries in "Installed apps" (an uninstaller leaves it, as it is
// Windows'), and the per-user fonts' (Wine 10 makes it as its fonts start).
bool WineOwn(const std::string& line)
{
    for (const char* own : {"[Software\\\\Wine\\\\", "[Software\\\\Wine]",
                            "\"DriverDateData\"=", "\"OEMFONT.FON\"=", "[Software\\\\Microsoft\\\\Avalon.Graphics"})
        if (line.find(own) != std::string::npos)
            return true;
    for (const char* empty : {"user.reg: [Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall]",
                              "user.reg: [Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts]"})
        if (line == empty)
            return true;
    return false;
}

// The lines one snapshot of the prefix has and the other has not, but for
// Wine's own.
std::string Changes(const std::string& before, const std::string& after)
{
    const auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!WineOwn(line))
                all.push_back(line);
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto a = lines(before), b = lines(after);
    std::vector<std::string> gone, added;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    std::string changes;
    for (std::size_t i = 0; i < gone.size() && i < 10; ++i)
        changes += "\n  - " + gone[i];
    for (std::size_t i = 0; i < added.size() && i < 10; ++i)
        changes += "\n  + " + added[i];
    return changes;
}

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

// One private prefix on its own Xvfb, removed at the end.
struct Wine {
    std::string script, dir, pictures, linuxPicture;
    Display* d = nullptr;

    ~Wine()
    {
        if (d)
            XCloseDisplay(d);
        [[maybe_unused]] const int rc = std::system(("bash " + Quoted(script) + " remove " + Quoted(dir)).c_str());
    }
    bool Make()
    {
        dir = PrivateFolder("zelvik-wine");
        Check(std::system(("bash " + Quoted(script) + " create " + Quoted(dir)).c_str()) == 0,
              "a private Wine prefix on an Xvfb of its own is made");
        std::string display;
        if (FILE* f = std::fopen((dir + "/display").c_str(), "r")) {
            char line[32] = {};
            if (std::fgets(line, sizeof line, f))
                display = ":" + std::string(line, std::strcspn(line, "\n"));
            std::fclose(f);
        }
        d = display.size() > 1 ? XOpenDisplay(display.c_str()) : nullptr;
        // Wine makes and destroys windows of its own as it goes (input
        // method, drag and drop): one may be gone by the time it is looked at.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        Check(d != nullptr, "the prefix's Xvfb answers");
        return d != nullptr;
    }
    fs::path Prefix() const { return fs::path(dir) / "prefix"; }
    // The Windows user's own folder in the prefix, and its name in Windows.
    fs::path UserFolder() const
    {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(Prefix() / "drive_c/users", ignored))
            if (entry.path().filename() != "Public" && fs::is_directory(entry.path() / "AppData"))
                return entry.path();
        return {};
    }
    std::string UserWindowsFolder() const { return "C:\\users\\" + UserFolder().filename().string(); }
    void Run(Child& child, const std::vector<std::string>& args, const char* log = nullptr,
             const std::string& winedebug = "", bool machineFonts = false, const char* verb = "run") const
    {
        std::vector<std::string> argv {"bash", script, verb, dir, "-"};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env {"LC_ALL=C.UTF-8"};
        if (!winedebug.empty())
            env.push_back("ZELVIK_WINEDEBUG=" + winedebug);
        if (machineFonts)
            env.push_back("ZELVIK_WINE_MACHINE_FONTS=1");
        Start(child, argv, env, log);
    }
    // The game run as Run runs a program, its child ending with the exit
    // status Windows gave it (not Wine's SIGKILL of a process slow to end).
    void Play(Child& child, const std::vector<std::string>& args, const char* log = nullptr,
              const std::string& winedebug = "") const
    {
        Run(child, args, log, winedebug, false, "play");
    }
    // A Windows program run to its end; its exit status, or -1.
    int RunToEnd(const std::vector<std::string>& args, const char* log = nullptr,
                 const std::string& winedebug = "") const
    {
        Child child;
        Run(child, args, log, winedebug);
        const int status = child.Wait(300);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Snapshot(const char* name) const
    {
        const std::string out = dir + "/" + name;
        Check(std::system(("bash " + Quoted(script) + " snapshot " + Quoted(dir) + " " + Quoted(out)).c_str()) == 0,
              std::string("what the prefix holds is read (") + name + ")");
        return Read(out);
    }

    // The game's window as Windows frames and places it; its client area.
    std::optional<Client> Shown(const char* what) const
    {
        // Wine's own start-up comes first: seconds, more under load.
        const Window w = WaitForWindow(d, "Hobrenne ~ Quenlar", 120);
        Check(w != 0, std::string("a window titled exactly \"Hobrenne ~ Quenlar\" is mapped: ") + what);
        if (!w)
            return {};
        // The frame Windows draws for a fixed-size window with a title:
        // borders of one width on the left, right and bottom, and the title
        // bar above.
        // Wine maps the window at its client area's size and then gives it
        // the frame, and places it: the window is looked at once framed and
        // centred (or as it is after a minute).
        XWindowAttributes a;
        int x = 0, y = 0;
        const auto framed = [&] {
            XGetWindowAttributes(d, w, &a);
            return a.width > 561 && (a.width - 561) % 2 == 0 &&
                a.height - 361 - (a.width - 561) / 2 > (a.width - 561) / 2;
        };
        const auto centred = [&] {
            Window child;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            return std::abs(x - (1280 - a.width) / 2) <= 1 && std::abs(y - (1024 - a.height) / 2) <= 1;
        };
        WaitFor([&] { return framed() && centred(); }, 60);
        const int border = (a.width - 561) / 2, top = a.height - 361 - border;
        Check(framed(),
              "the window is the 561 x 361 client area in a frame with a title bar (" + std::to_string(a.width) +
                  " x " + std::to_string(a.height) + ")");
        Check(centred(),
              "the window, frame and all, is centred on the screen (at " + std::to_string(x) + ", " +
                  std::to_string(y) + ")");
        const Client c {d, w, border, top};
        // The client area is where it was reckoned: the instructions show
        // at their place in it.
        Check(WaitFor([&] { return c.At(60, 100) == yellow; }, 60), "the yellow instructions show at start");
        return c;
    }

    // A game played through to its loss, then closed by its close box.
    void PlayAndClose(Child& game, const Client& c, const std::string& picturePrefix) const
    {
        c.Save(pictures + "/" + picturePrefix + "-start.png");

        // Wine sees none of the machine's fonts: the captions are drawn in
        // the face the game ships, as wide as in the Linux picture.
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
        Click(d, c.w, c.x + 420 + 28 + 42, c.y + 16 + 14);
        Check(WaitFor([&] { return c.At(60, 100) != yellow && c.BallCell().first == 6; }, 60),
              "a click on Start begins level 1: the instructions go, the ball is in its column");
        // Followed down its column: each cell it is seen in lies lower than
        // the last, until it has been seen in three.
        const std::vector<int> rows = FollowDown([&] { return c.BallCell(); }, 6);
        c.Save(pictures + "/" + picturePrefix + "-play.png");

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

        // A click on Pause: the field turns black and the ball stays where
        // it is.
        Click(d, c.w, c.x + 420 + 28 + 42, c.y + 84 + 14);
        Check(WaitFor([&] { return c.At(10, 200) == black; }, 60), "a click on Pause turns the field black");
        const auto pausedAt = c.BallCell();
        Key(d, XK_p);
        Check(WaitFor([&] { return c.At(10, 200) != black; }, 60), "P goes on with the game");
        Check(pausedAt.first >= turned.first && pausedAt.second == turned.second,
              "the ball waited in its row while paused");
        Check(WaitFor([&] { return c.At(10, 200) == black && c.BallCell().first < 0; }, 60),
              "the window turns black when the ball leaves it: the game is lost");

        // What the close box sends, which Wine gives the game as WM_CLOSE.
        RequestClose(d, c.w);
        const int status = game.Wait(60);
        CheckExitedCleanly(status, "closing the window ends the game with exit status 0");
    }
};

// The folder the build made, as it stands, and every way a game is ended.
void Folder(Wine& wine, const std::string& folder)
{
    const std::string exe = folder + "/ZELVIK.exe";
    Child game;
    wine.Play(game, {exe});
    if (const auto c = wine.Shown("the game in the build's folder"))
        wine.PlayAndClose(game, *c, "wine");

    // Every other way a Windows game is ended, each on a game of its own.
    const std::pair<const char*, std::function<void(Window)>> ends[] = {
        {"Alt+F4",
         [&](Window shown) {
             XSetInputFocus(wine.d, shown, RevertToParent, CurrentTime);
             XSync(wine.d, False);
             Key(wine.d, XK_F4, true);
         }},
        {"the end of the session (a log-off)",
         [&](Window) {
             [[maybe_unused]] const int rc =
                 std::system(("bash " + Quoted(wine.script) + " end-session " + Quoted(wine.dir)).c_str());
         }},
        // What Task Manager's End task and taskkill without /F send: a
        // request to close the window.
        {"taskkill (as Task Manager's End task)",
         [&](Window) {
             [[maybe_unused]] const int rc = wine.RunToEnd({"taskkill", "/IM", "ZELVIK.exe"});
         }},
    };
    for (const auto& [how, end] : ends) {
        Child again;
        wine.Play(again, {exe});
        const Window shown = WaitForWindow(wine.d, "Hobrenne ~ Quenlar", 120);
        Check(shown != 0, std::string("the game is shown again, to be ended by ") + how);
        if (!shown)
            continue;
        XWindowAttributes a;
        XGetWindowAttributes(wine.d, shown, &a);
        const int border = (a.width - 561) / 2;
        const Client c {wine.d, shown, border, a.height - 361 - border};
        Check(WaitFor([&] { return c.At(60, 100) == yellow; }, 60), "and it has drawn its window");
        end(shown);
        const int ended = again.Wait(60);
        CheckExitedCleanly(ended, std::string(how) + " ends the game with exit status 0");
    }
}

// A picture of a whole window, frame and all.
QImage Picture(Display* d, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    const std::vector<unsigned long> pixels = Pixels(d, w, 0, 0, a.width, a.height);
    if (pixels.size() != static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height))
        return {};
    QImage image(a.width, a.height, QImage::Format_RGB32);
    for (int row = 0; row < a.height; ++row)
        for (int column = 0; column < a.width; ++column)
            image.setPixel(column, row, static_cast<QRgb>(pixels[static_cast<std::size_t>(row * a.width + column)]));
    return image;
}

// Two pictures of a window alike but for a text caret's blinking.
bool Alike(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing <= 64;
}

// The installer as a player runs it, page by page, each page's picture left
// to be looked at; Enter takes the default button of each (Next, Install,
// Finish), and Finish, with "Start ZELVIK" ticked, starts the game.
// Installed elsewhere (/D=) and removed again: each folder the install made
// goes once empty, and none that was there before, nor one the player has
// put a file in.
void CreatedFolders(Wine& wine, const std::string& setup)
{
    const fs::path drive = wine.Prefix() / "drive_c";
    struct Case {
        const char* above; // the folder above the game's, on drive C:
        bool before; // there before the install
        bool playerFile; // the player leaves a file in it
        bool stays;
    };
    for (const Case& c :
         {Case {"Games Test", false, false, false}, Case {"Spiele f\u00fcr J\u00f6rg", true, false, true},
          Case {"Games Test", false, true, true}}) {
        const fs::path above = drive / c.above; // UTF-8, as the file system takes it
        const std::string windowsAbove = std::string("C:\\") + c.above;
        const std::string what = windowsAbove + (c.before ? ", there before," : ", made by the install,") +
            (c.playerFile ? " with the player's file in it" : "");
        if (c.before)
            fs::create_directories(above);
        // /D= and _?= take the rest of the command line as it stands, blanks
        // and all, unquoted: given word by word.
        const auto words = [](const std::string& line) {
            std::vector<std::string> out;
            std::istringstream in(line);
            for (std::string word; in >> word;)
                out.push_back(word);
            return out;
        };
        const std::string folder = windowsAbove + "\\ZELVIK";
        std::vector<std::string> install = {setup, "/S"};
        for (const std::string& word : words("/D=" + folder))
            install.push_back(word);
        Check(wine.RunToEnd(install) == 0, "installed silently in " + folder);
        Check(fs::exists(above / "ZELVIK" / "ZELVIK.exe"), "the game is there");
        if (c.playerFile)
            std::ofstream(above / "notes.txt") << "the player's\n";
        std::vector<std::string> remove = {folder + "\\Uninstall ZELVIK.exe", "/S"};
        for (const std::string& word : words("_?=" + folder))
            remove.push_back(word);
        Check(wine.RunToEnd(remove) == 0, "and removed silently");
        Check(WaitFor([&] { return !fs::exists(above / "ZELVIK"); }, 60), "the game's folder goes");
        // The uninstaller's copy removes the folders above after the game's.
        Check(WaitFor([&] { return fs::exists(above) == c.stays; }, c.stays ? 0 : 60),
              what + (c.stays ? " stays" : " goes"));
        std::error_code ignored;
        fs::remove_all(above, ignored);
    }
}

void InstallerPages(Wine& wine, const std::string& setup, const fs::path& installed)
{
    Child installer;
    const std::string log = wine.dir + "/pages.txt";
    // in the faces of a Windows (wine_prefix.sh)
    wine.Run(installer, {setup}, log.c_str(), "", true);
    const Window w = WaitForWindow(wine.d, "ZELVIK Setup", 120);
    Check(w != 0, "the installer, run without /S, shows its window, \"ZELVIK Setup\"");
    if (!w)
        return;
    QImage last, welcome;
    for (const char* page : {"welcome", "folder", "finish"}) {
        // A page is shown once the window has changed from the last and
        // then holds still. The last has the welcome page's picture down its
        // left side, which the installing page between, which may hold
        // still while a large file is unpacked, has not.
        const bool lastPage = std::string(page) == "finish";
        QImage shown;
        auto since = std::chrono::steady_clock::now();
        const bool settled = WaitFor(
            [&] {
                const QImage now = Picture(wine.d, w);
                if (lastPage && (now.isNull() || welcome.isNull() || now.pixel(30, 200) != welcome.pixel(30, 200)))
                    return false;
                // still for a second, but for the caret: Wine draws a page's
                // controls one by one
                const auto at = std::chrono::steady_clock::now();
                if (now.isNull() || !Alike(now, shown) || Alike(now, last)) {
                    shown = now;
                    since = at;
                    return false;
                }
                return at - since >= std::chrono::seconds(1);
            },
            60);
        Check(settled, std::string("the installer shows its ") + page + " page");
        shown.save(QString::fromStdString(wine.pictures + "/wine-setup-" + page + ".png"));
        if (welcome.isNull())
            welcome = shown;
        last = shown;
        XSetInputFocus(wine.d, w, RevertToParent, CurrentTime);
        XSync(wine.d, False);
        Key(wine.d, XK_Return);
    }
    const int status = installer.Wait(60);
    CheckExitedCleanly(status, "Finish ends the installer with status 0");
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        std::printf("%s", Read(log).c_str());
    Check(fs::exists(installed / "ZELVIK.exe"), "the game is installed");
    const Window game = WaitForWindow(wine.d, "Hobrenne ~ Quenlar", 120);
    Check(game != 0, "and, \"Start ZELVIK\" ticked, Finish starts it");
    if (game)
        RequestClose(wine.d, game);
}

const char* const uninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\org.zelvik.Zelvik";

// The installer's round trip, silent as a deployment tool runs it.
void Installer(Wine& wine, const std::string& setup, const std::string& folder)
{
    // Wine's own first-run work (its font cache among it) done before the
    // prefix is looked at, as on a Windows that has run programs before.
    wine.RunToEnd({"cmd", "/c", "exit"});
    const std::string before = wine.Snapshot("before.txt");

    // Wine's shell links keep no properties (its property store takes them
    // and drops them): that the installer gave the shortcut its application
    // ID is seen in what Wine says of the calls.
    const std::string installLog = wine.dir + "/install.txt";
    Check(wine.RunToEnd({setup, "/S"}, installLog.c_str(), "fixme+shell") == 0,
          "the installer, run silently (/S), succeeds");
    const std::string said = Read(installLog);
    Check(said.find("propertystore_SetValue") != std::string::npos &&
              said.find("propertystore_Commit") != std::string::npos,
          "and gives the shortcut a property (its application ID), which Wine does not keep");
    const fs::path user = wine.UserFolder();
    const fs::path installed = user / "AppData/Local/Programs/ZELVIK";
    const auto shipped = Files(folder);
    auto inFolder = Files(installed);
    const bool uninstaller = std::erase_if(inFolder, [](const auto& f) { return f.first == "Uninstall ZELVIK.exe"; });
    Check(!shipped.empty() && inFolder == shipped,
          "%LOCALAPPDATA%\\Programs\\ZELVIK holds the game's folder, file for file (" +
              std::to_string(inFolder.size()) + " of " + std::to_string(shipped.size()) + " files)");
    Check(uninstaller, "and its uninstaller, \"Uninstall ZELVIK.exe\"");
    const std::string uninstallerPath =
        wine.UserWindowsFolder() + "\\AppData\\Local\\Programs\\ZELVIK\\Uninstall ZELVIK.exe";
    const std::vector<std::string> quietUninstall = {
        uninstallerPath, "/S", "_?=" + wine.UserWindowsFolder() + "\\AppData\\Local\\Programs\\ZELVIK"};

    const fs::path shortcut = user / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ZELVIK.lnk";
    const std::string link = Read(shortcut.string());
    const std::string target = wine.UserWindowsFolder() + "\\AppData\\Local\\Programs\\ZELVIK\\ZELVIK.exe";
    Check(link.find(target) != std::string::npos || link.find(Utf16(target)) != std::string::npos,
          "the Start menu has the shortcut \"ZELVIK\", to " + target);

    const char* log = "reg.txt";
    const std::string regLog = wine.dir + "/" + log;
    wine.RunToEnd({"reg", "query", uninstallKey}, regLog.c_str());
    const std::string entry = Read(regLog);
    const std::string location = wine.UserWindowsFolder() + "\\AppData\\Local\\Programs\\ZELVIK";
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "REG_SZ    ZELVIK"},
        {"DisplayIcon", "REG_SZ    " + location + "\\ZELVIK.exe,0"},
        {"DisplayVersion", "REG_SZ    " ZELVIK_VERSION},
        {"Publisher", "REG_SZ    The ZELVIK developers"},
        {"InstallLocation", "REG_SZ    " + location},
        {"UninstallString", "REG_SZ    \"" + location + "\\Uninstall ZELVIK.exe\""},
        {"QuietUninstallString", "REG_SZ    \"" + location + "\\Uninstall ZELVIK.exe\" /S _?=" + location},
        {"CreatedFolder0", "REG_SZ    " + location},
        {"EstimatedSize", "REG_DWORD    0x"},
        {"NoModify", "REG_DWORD    0x1"},
        {"NoRepair", "REG_DWORD    0x1"},
    };
    for (const auto& [name, value] : values)
        Check(entry.find(std::string(name) + "    " + value) != std::string::npos,
              std::string("\"Installed apps\" has ") + name + " " + value.substr(value.find_last_of(' ') + 1));

    // Started as the Start menu starts it: the shortcut's target. Wine keeps
    // no application ID for a process (it takes it and drops it): that the
    // game gave its own is seen in what Wine says of the call.
    Child game;
    const std::string gameLog = wine.dir + "/game.txt";
    wine.Play(game, {target}, gameLog.c_str(), "+shcore");
    const auto c = wine.Shown("the installed game, started from its shortcut");
    Check(WaitFor(
              [&] {
                  const std::string log = Read(gameLog);
                  return log.find("SetCurrentProcessExplicitAppUserModelID L\"org.zelvik.Zelvik\"") !=
                      std::string::npos;
              },
              10),
          "the game gives its process the application ID the shortcut has, org.zelvik.Zelvik");
    if (c) {
        // While it runs, an installer cannot replace it: a silent one fails
        // and says why.
        const std::string busyLog = wine.dir + "/busy.txt";
        const int busy = wine.RunToEnd({setup, "/S"}, busyLog.c_str());
        Check(busy == 2 && Read(busyLog).find("ZELVIK is running") != std::string::npos,
              "a silent install while the game runs fails with status 2 and says the game is running (" +
                  std::to_string(busy) + ": " + Read(busyLog) + ")");
        Check(Files(installed).size() == shipped.size() + 1, "and leaves the installed game as it was");
        // Nor can it be removed: the silent uninstall, as "Installed apps"
        // gives it, fails with the uninstall's own status and says why.
        const std::string removeLog = wine.dir + "/busy-uninstall.txt";
        const int refused = wine.RunToEnd(quietUninstall, removeLog.c_str());
        Check(refused == 2 && Read(removeLog).find("ZELVIK is running") != std::string::npos,
              "a silent uninstall while the game runs fails with status 2 and says the game is running (" +
                  std::to_string(refused) + ": " + Read(removeLog) + ")");
        Check(Files(installed).size() == shipped.size() + 1 && fs::exists(shortcut),
              "and leaves the game, its uninstaller and its shortcut");
        wine.PlayAndClose(game, *c, "wine-installed");
    }

    // Installed over itself: the same files, one entry.
    Check(wine.RunToEnd({setup, "/S"}) == 0, "installed again over the same version, silently, it succeeds");
    inFolder = Files(installed);
    std::erase_if(inFolder, [](const auto& f) { return f.first == "Uninstall ZELVIK.exe"; });
    Check(inFolder == shipped, "and the folder holds the game's files as before");

    // Removed as a script or a package tool removes it, silently, with the
    // entry's QuietUninstallString: its status is the uninstall's; the
    // uninstaller's own file, and with it the folder, go once it has ended.
    Check(wine.RunToEnd(quietUninstall) == 0, "the silent uninstall succeeds");
    Check(!fs::exists(shortcut) && !fs::exists(installed / "ZELVIK.exe"),
          "the game and its shortcut are gone when it returns");
    Check(WaitFor([&] { return !fs::exists(installed); }, 60), "and then the game's folder");
    // The copy the uninstaller ran as is left for Windows to remove at the
    // next start, as every such copy is: a restart.
    Check(wine.RunToEnd({"wineboot", "--restart"}) == 0, "Windows restarts");
    const std::string after = wine.Snapshot("after.txt");
    const std::string changes = Changes(before, after);
    Check(changes.empty(),
          "the prefix is as it was before the install: no file, folder or registry entry left" + changes);

    InstallerPages(wine, setup, installed);
    CreatedFolders(wine, setup);
}

// The zip, unpacked where no installer puts anything, as on a USB stick.
void Zip(Wine& wine, const std::string& zip, const std::string& folder)
{
    const fs::path stick = fs::path(wine.dir) / "stick";
    fs::create_directories(stick);
    Check(std::system(("python3 -m zipfile -e " + Quoted(zip) + " " + Quoted(stick.string())).c_str()) == 0,
          "the zip unpacks");
    const fs::path unpacked = stick / ("ZELVIK-" ZELVIK_VERSION);
    const auto files = Files(unpacked);
    Check(!files.empty() && files == Files(folder), "into one folder, ZELVIK-" ZELVIK_VERSION ", holding the game's");

    wine.RunToEnd({"cmd", "/c", "exit"});
    const std::string before = wine.Snapshot("before.txt");
    Child game;
    wine.Play(game, {(unpacked / "ZELVIK.exe").string()});
    if (const auto c = wine.Shown("the game from the unpacked zip"))
        wine.PlayAndClose(game, *c, "wine-zip");
    const std::string changes = Changes(before, wine.Snapshot("after.txt"));
    Check(changes.empty(), "the game wrote nothing in the prefix: no file, folder or registry entry" + changes);
    Check(Files(unpacked) == files, "nor changed anything in its own folder");
}

// On a 640 x 480 screen at scale 1.5 the window, frame and all, is larger
// than the screen: its frame's top-left is the screen's, so that its title
// bar is on the screen.
void Small(Wine& wine, const std::string& folder)
{
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    Child game;
    wine.Play(game, {folder + "/ZELVIK.exe"});
    unsetenv("QT_SCALE_FACTOR");
    const Window w = WaitForWindow(wine.d, "Hobrenne ~ Quenlar", 120);
    Check(w != 0, "the game's window is mapped on the small screen");
    if (!w)
        return;
    XWindowAttributes a;
    XGetWindowAttributes(wine.d, w, &a);
    // Wine 8 gives it its whole size; Wine 10 keeps its X window within the
    // screen.
    std::printf("NOTE: the window, frame and all, is %d x %d on the 640 x 480 screen\n", a.width, a.height);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(wine.d, w, DefaultRootWindow(wine.d), 0, 0, &x, &y, &child);
    Check(x == 0 && y == 0,
          "its frame's top-left is the screen's (at " + std::to_string(x) + ", " + std::to_string(y) + ")");
    RequestClose(wine.d, w);
    const int status = game.Wait(60);
    CheckExitedCleanly(status, "the close box ends the game with status 0");
}

int Run(const std::vector<std::string>& args)
{
    const std::string& mode = args[0];
    if (mode == "small")
        setenv("ZELVIK_WINE_SCREEN", "640x480x24", 1);
    Wine wine;
    wine.script = args[args.size() - 3];
    wine.pictures = args[args.size() - 2];
    wine.linuxPicture = args[args.size() - 1];
    if (!wine.Make())
        return Summary();
    if (mode == "folder")
        Folder(wine, args[1]);
    else if (mode == "installer")
        Installer(wine, args[1], args[2]);
    else if (mode == "zip")
        Zip(wine, args[1], args[2]);
    else if (mode == "small")
        Small(wine, args[1]);
    return Summary();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--in-session")
        return Run({argv + 2, argv + argc});
    // the mode, what it takes (one path or two), then the three paths all take
    const std::string mode = argc > 1 ? argv[1] : "";
    const int paths = mode == "folder" || mode == "small" ? 1 : mode == "installer" || mode == "zip" ? 2 : -1;
    if (paths < 0 || argc != 2 + paths + 3) {
        std::fprintf(stderr,
                     "usage: e2e_wine folder FOLDER | small FOLDER | installer SETUP.exe FOLDER | zip ZIP FOLDER\n"
                     "         PATH-TO-wine_prefix.sh PICTURE-FOLDER LINUX-PICTURE.png\n");
        return 2;
    }
    return InPrivateSession(argv[0], {argv + 1, argv + argc});
}
