// Pages through a generated report of 1,000,000 lines (60 lines a page) in the
// report view on the offscreen platform: page-down screens from the top, then
// jumps spread over the whole report, and prints the paint time per page.
//
//   bench_reportview [lines] [screens]     (defaults 1000000 and 2000)

#include "core/ExtFileList.h"
#include "core/PageSourceBinding.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "inputui/GViewWnd.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Peak resident size of the whole process so far; on Linux ru_maxrss is in kilobytes.
long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every 60th line after the first starts with a form feed, so the report falls into pages of 60
// lines; lines with i divisible by 7 carry the other customer name.
void Generate(const std::filesystem::path& path, long lines)
{
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (long i = 0; i < lines; ++i) {
        const int n = std::snprintf(line, sizeof line, "%s%08ld  CUSTOMER %-20s INVOICE %06ld   AMOUNT %12.2f\r\n",
                                    i % 60 == 0 && i > 0 ? "\f" : "", i, i % 7 ? "ACME LIMITED" : "NORTHERN SUPPLY",
                                    i / 3, double(i % 100000) * 1.25);
        out.write(line, n);
    }
}

// Print sorts the samples in place and takes the median at size/2 and p99 at min(size-1,
// size*99/100): for 500 jumps, indexes 250 and 495.
struct Stats {
    std::vector<double> ms;
    void Print(const char* what)
    {
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
        std::printf("%-28s %6zu paints  mean %7.3f ms  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what,
                    ms.size(), mean, ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                    ms.back());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is chosen only when the caller has not set one, and it must be set
    // before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The view keeps its font in the settings: a run never touches the user's own.
    const auto folder = std::filesystem::temp_directory_path() / ("bench_reportview_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
    // Settings then go under the per-process temp folder, which is removed at the end.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
    QApplication app(argc, argv);
    // Read after QApplication, which takes argc by reference and strips its own options, so only
    // the bench's arguments remain.
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int screens = argc > 2 ? std::atoi(argv[2]) : 2000;

    // The page source library is looked for in lib beside the executable's folder: <exe
    // dir>/../lib.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    const auto library = exe.parent_path().parent_path() / "lib" / kPageSourceLibraryName;
    if (!LoadPageSourceLibrary(library.string())) {
        std::fprintf(stderr, "cannot load %s\n", library.c_str());
        return 1;
    }
    InstallPageHeaderTemplate();
    {
        // The nested braces destroy the view before the file list is unregistered and closed, and
        // both before the work folder goes and the folder is removed.
        PrivateWorkFolder work(folder.string());
        const auto report = folder / "report.txt";
        Generate(report, lines);
        std::printf("report: %ld lines, %.1f MB\n", lines, double(std::filesystem::file_size(report)) / 1e6);

        CExtFileList list;
        SetExtFileList(&list);
        {
            CGViewWnd view(&list);
            view.resize(1024, 768);
            view.OnInitialUpdate();
            view.show();
            QApplication::processEvents();

            auto start = Clock::now();
            if (!view.Doc().OpenReport(report.string()))
                return 1;
            // repaint paints at once, so the time printed includes the first paint, not only the
            // open.
            view.viewport()->repaint();
            std::printf("open and first paint: %.3f s\n", Seconds(start));

            Stats down;
            for (int i = 0; i < screens; ++i) {
                // Each page-down is painted before LastPaintMs is read, so every sample is the
                // paint of that screen.
                view.OnVScroll(SB_PAGEDOWN, 0);
                view.viewport()->repaint();
                down.ms.push_back(view.LastPaintMs());
            }
            down.Print("page down from the top:");
            std::printf("  reached page %d, line %d\n", view.TopPage(), view.TopLine());

            start = Clock::now();
            view.GoToEnd();
            view.viewport()->repaint();
            std::printf("count every page and show the end: %.3f s (%d pages)\n", Seconds(start),
                        view.Doc().GetPageCount());

            Stats jumps;
            const int pages = view.Doc().GetPageCount();
            for (int k = 1; k <= 500; ++k) {
                // Jumps spread evenly from near the top to the last page: with 16,667 pages, k = 1
                // gives page 34 and k = 500 gives 16,667; the product is taken in long so it
                // cannot overflow int.
                view.GoToPage(1 + int(long(pages - 1) * k / 500));
                view.viewport()->repaint();
                jumps.ms.push_back(view.LastPaintMs());
            }
            jumps.Print("jumps over the report:");
            Stats thumb;
            // Every 97th scroll bar position from 1 to the maximum, each painted once.
            for (int position = 1; position <= view.verticalScrollBar()->maximum(); position += 97) {
                view.OnVScroll(SB_THUMBPOSITION, position);
                view.viewport()->repaint();
                thumb.ms.push_back(view.LastPaintMs());
            }
            thumb.Print("thumb positions:");
            std::printf("peak RSS: %ld kB\n", PeakRssKb());
        }
        // The list is unregistered only after the view that used it is gone, then closed.
        SetExtFileList(nullptr);
        list.CloseAll();
    }
    std::filesystem::remove_all(folder);
    UnloadPageSourceLibrary();
    return 0;
}
