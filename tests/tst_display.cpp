// SPDX-License-Identifier: MIT
// The display check before Qt starts, on Linux: on a Wayland session the
// game asks Qt for a native Wayland window first and X11 only as the
// fallback, whether or not DISPLAY is set beside WAYLAND_DISPLAY (as
// Xwayland sets it on most Wayland desktops); a platform chosen by hand is
// left as chosen; with neither display the check says what it tried. And
// the Latin letter of a key's place, which the mnemonics fall back to under a
// layout without Latin letters.
// A listening socket stands for the compositor: the check only connects.

#include "TestMain.h"
#include "toolkit/WindowSystemLinux.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace toolkit;

namespace {

// A Unix socket that accepts connections, at path.
int Listening(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

void Set(const char* name, const QByteArray& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

class DisplayTest : public QObject {
    Q_OBJECT
    QByteArray saved[4];
    static constexpr const char* Names[4] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};

private slots:
    void init()
    {
        for (int i = 0; i < 4; ++i)
            saved[i] = qEnvironmentVariableIsSet(Names[i]) ? qgetenv(Names[i]) : QByteArray();
        qunsetenv("WAYLAND_SOCKET");
    }
    void cleanup()
    {
        for (int i = 0; i < 4; ++i)
            Set(Names[i], saved[i]);
    }

    void platformAskedFor_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<bool>("reached");
        // DISPLAY names no server here: with Wayland reached it is never asked.
        QTest::newRow("Wayland with Xwayland's DISPLAY")
            << true << QByteArray(":9997") << QByteArray() << QByteArray("wayland;xcb") << true;
        QTest::newRow("Wayland alone") << true << QByteArray() << QByteArray() << QByteArray("wayland;xcb") << true;
        QTest::newRow("chosen by hand") << true << QByteArray(":9997") << QByteArray("wayland") << QByteArray("wayland")
                                        << true;
        QTest::newRow("neither reached") << false << QByteArray(":9997") << QByteArray() << QByteArray() << false;
    }

    void platformAskedFor()
    {
        QFETCH(bool, compositor);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, platform);
        QFETCH(bool, reached);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const std::string socket = runtime.path().toStdString() + "/wayland-test";
        const int fd = compositor ? Listening(socket) : -1;
        QVERIFY(!compositor || fd >= 0);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        Set("DISPLAY", x11);
        Set("QT_QPA_PLATFORM", chosen);
        const DisplayCheck check = PrepareDisplay(chosen.toStdString());
        if (fd >= 0)
            close(fd);
        QCOMPARE(check.missing.empty(), reached);
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM") : QByteArray(), platform);
        if (!reached)
            QCOMPARE(QString::fromStdString(check.missing),
                     QStringLiteral("no X11 or Wayland display to show the window on: the Wayland display "
                                    "\"wayland-test\" cannot be reached, the X11 display \":9997\" cannot be opened"));
    }

    void latinLetterOfThePlace_data()
    {
        QTest::addColumn<unsigned>("keycode");
        QTest::addColumn<char>("letter");
        QTest::newRow("S, the Russian Ы") << 39u << 's';
        QTest::newRow("Q, the row's first") << 24u << 'q';
        QTest::newRow("P, the row's last") << 33u << 'p';
        QTest::newRow("A") << 38u << 'a';
        QTest::newRow("L") << 46u << 'l';
        QTest::newRow("Z") << 52u << 'z';
        QTest::newRow("M") << 58u << 'm';
        QTest::newRow("1, no letter") << 10u << '\0';
        QTest::newRow("after P, no letter") << 34u << '\0';
        QTest::newRow("after L, no letter") << 47u << '\0';
        QTest::newRow("after M, no letter") << 59u << '\0';
    }

    void latinLetterOfThePlace()
    {
        QFETCH(unsigned, keycode);
        QFETCH(char, letter);
        QCOMPARE(XkbLatinLetter(keycode), letter);
    }
};

ZELVIK_TEST_MAIN(DisplayTest)
#include "tst_display.moc"
