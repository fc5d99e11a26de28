// SPDX-License-Identifier: MIT
// Measurements made inside the game's own process, on the real window:
//   ticks   the CPU time of one ball step with the repaint it causes and of
//           one countdown tick, and the area a ball step repaints (offscreen)
//   memory  resident memory before and after 1,000 ball steps of play
//   pacing  the real timers at level 3 speed (a step every 300 ms) and the
//           700 ms countdown: |interval - period| and the drift of the last tick
//   play    a stretch of level 1 play with no input, for callgrind to count
//           (bench/Stretch.h)
// Prints "name value" lines for scripts/bench; counts come from the arguments.

#include "Stretch.h"
#include "toolkit/Application.h"
#include "window/ZELVIKU.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace toolkit;

namespace {

double CpuMicroseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class PaintArea : public QObject {
public:
    long pixels = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<long>(r.width()) * r.height();
        return false;
    }
};

// Keeps the ball inside the window by turning it at the walls, through the
// direction handlers as a player would.
void Steer(TZELVIKForm* f)
{
    if (f->Ball->Top() >= 301)
        f->UpButtonClick(f->UpButton);
    else if (f->Ball->Top() <= 31)
        f->DownButtonClick(f->DownButton);
}

void Start(TZELVIKForm* f, int level)
{
    f->Level = level;
    f->Mode = 'T';
    StartLevel();
    f->TimeBox->Text = "1000000";
    QCoreApplication::processEvents();
}

int Ticks(TZELVIKForm* f, int calls)
{
    Start(f, 3);
    PaintArea area;
    f->Widget()->installEventFilter(&area);
    std::vector<double> ball, game;
    long painted = 0;
    for (int i = 0; i < calls; ++i) {
        Steer(f);
        area.pixels = 0;
        const double t0 = CpuMicroseconds();
        f->BallTimerTimer(f->BallTimer);
        QCoreApplication::processEvents();
        const double t1 = CpuMicroseconds();
        painted = std::max(painted, area.pixels);
        f->GameTimerTimer(f->GameTimer);
        QCoreApplication::processEvents();
        const double t2 = CpuMicroseconds();
        ball.push_back(t1 - t0);
        game.push_back(t2 - t1);
    }
    f->Widget()->removeEventFilter(&area);
    std::printf("ball_step_us %.1f\ncountdown_tick_us %.1f\nball_step_repaint_px %ld\n", Median(ball), Median(game),
                painted);
    return 0;
}

int Memory(TZELVIKForm* f, int steps)
{
    Start(f, 3);
    for (int i = 0; i < 50; ++i) {
        Steer(f);
        f->BallTimerTimer(f->BallTimer);
        QCoreApplication::processEvents();
    }
    const long before = ResidentKiB();
    for (int i = 0; i < steps; ++i) {
        Steer(f);
        f->BallTimerTimer(f->BallTimer);
        f->GameTimerTimer(f->GameTimer);
        QCoreApplication::processEvents();
    }
    std::printf("play_rss_growth_kib %ld\n", ResidentKiB() - before);
    return 0;
}

int Pacing(TZELVIKForm* f, int ballSteps, int countdownTicks)
{
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ball, game;
    // The handlers stay the game's; the bench only notes when each tick comes.
    f->BallTimer->OnTimer = [&, f](TObject* sender) {
        ball.push_back(Clock::now());
        Steer(f);
        f->BallTimerTimer(sender);
        if (static_cast<int>(ball.size()) > ballSteps && static_cast<int>(game.size()) > countdownTicks)
            QCoreApplication::quit();
    };
    f->GameTimer->OnTimer = [&, f](TObject* sender) {
        game.push_back(Clock::now());
        f->GameTimerTimer(sender);
        if (static_cast<int>(ball.size()) > ballSteps && static_cast<int>(game.size()) > countdownTicks)
            QCoreApplication::quit();
    };
    Start(f, 3);
    QApplication::exec();
    auto report = [&](const char* name, const std::vector<Clock::time_point>& ticks, double period) {
        std::vector<double> error;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            error.push_back(
                std::abs(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count() - period));
        // Against the schedule the first tick sets: what the periods add up to.
        const double drift = std::chrono::duration<double, std::milli>(ticks.back() - ticks.front()).count() -
            period * static_cast<double>(ticks.size() - 1);
        std::printf("%s_p50_ms %.3f\n%s_p99_ms %.3f\n%s_max_ms %.3f\n%s_drift_ms %.3f\n", name, Percentile(error, 0.5),
                    name, Percentile(error, 0.99), name, Percentile(error, 1.0), name, std::abs(drift));
    };
    report("pace_ball", ball, 300);
    report("pace_countdown", game, 700);
    return 0;
}

int Play(TZELVIKForm* f)
{
    f->RestartButtonClick(f->RestartButton);
    PlayStretch([f] { f->BallTimerTimer(f->BallTimer); }, [f] { f->GameTimerTimer(f->GameTimer); });
    std::printf("play_still_in_play %d\n", f->BallTimer->Enabled ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "ticks";
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int count2 = argc > 3 ? std::atoi(argv[3]) : 100;
    TApplication application(argc, argv);
    Application->CreateForm(ZELVIKForm);
    ZELVIKForm->Show();
    QCoreApplication::processEvents();
    if (mode == "memory")
        return Memory(ZELVIKForm, count);
    if (mode == "pacing")
        return Pacing(ZELVIKForm, count, count2);
    if (mode == "play")
        return Play(ZELVIKForm);
    return Ticks(ZELVIKForm, count);
}
