// The Browse tab's text view of an XML file against the web engine's own XML
// view of the same file, on the offscreen platform, in one run:
//  - the web engine's XML view of a 1 MB file: time to the page's load, the
//    program's and the renderer's memory; the same for files of 1, 2 and
//    4 MB with a CSS stylesheet (the page the preview keeps for them);
//  - the text view of files of 1 MB, 32 MB, 100 MB and 1 GB: time from
//    opening to the first screen drawn, to the last line (Ctrl+End at once,
//    the view following the index), to every line's colours, the program's
//    memory above the idle figure, and once indexed to the last line and back;
//  - Find of a text near the end of the 100 MB file (search, selection and
//    the screen drawn), and Cancel of a search of the 1 GB file (from the
//    request to the search's end).
//
//   bench_preview [folder] [largest MB]   (defaults: a folder under /tmp, 1024)

#include "core/TextFind.h"
#include "outputui/XmlTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

const char kNeedle[] = "needle near the end";

// Resident and peak memory of a process, in MB, from its status file.
double StatusMb(long pid, const char* field)
{
    std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    return 0;
}

// An XML file as the writer writes one, of about the size, written in blocks.
void Generate(const std::string& path, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Invoices source=\"report\">\r\n";
    std::string block;
    char line[160];
    std::uint64_t written = 0;
    for (unsigned n = 0; written + block.size() < bytes; ++n) {
        const int length = std::snprintf(line, sizeof line,
                                         "  <Invoice number=\"%u\">\r\n    <Customer>Customer %u &amp; Sons</Customer>\r\n"
                                         "    <Item qty=\"%u\" price=\"1.25\">Bolt %09u</Item>\r\n  </Invoice>\r\n",
                                         n, n % 7, n % 9 + 1, n);
        block.append(line, static_cast<std::size_t>(length));
        if (block.size() >= (4u << 20)) {
            out << block;
            written += block.size();
            block.clear();
        }
    }
    out << block << "  <!-- " << kNeedle << " -->\r\n</Invoices>\r\n";
}

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

// Loads a file into a shown web view and waits for the load's end (5 minutes
// at most): its time in ms, and whether it finished.
std::pair<double, bool> LoadInto(QWebEngineView& web, const std::string& path)
{
    web.resize(900, 700);
    web.show();
    bool done = false, ok = false;
    QObject::connect(web.page(), &QWebEnginePage::loadFinished, [&](bool result) { done = true; ok = result; });
    const auto start = Clock::now();
    web.load(QUrl::fromLocalFile(QString::fromStdString(path)));
    while (!done && Ms(start) < 300000)
        Pump();
    return {Ms(start), ok};
}

// Draws the view as the screen would.
void Draw(CXmlTextView& view) { (void)view.viewport()->grab(); }

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu --disable-dev-shm-usage", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const std::string folder = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "bench_preview").string();
    const std::uint64_t largestMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    std::filesystem::create_directories(folder);

    std::vector<std::uint64_t> sizesMb = {1, 32, 100};
    if (largestMb > 100)
        sizesMb.push_back(largestMb);
    std::vector<std::string> files;
    for (const std::uint64_t mb : sizesMb) {
        const std::string path = folder + "/preview" + std::to_string(mb) + "MB.xml";
        if (!std::filesystem::exists(path) || std::filesystem::file_size(path) < (mb << 20))
            Generate(path, mb << 20);
        files.push_back(path);
    }
    for (int i = 0; i < 20; ++i)
        Pump();
    const double idle = StatusMb(0, "VmRSS:");
    std::printf("idle program: %.0f MB resident\n\n", idle);

    // ---- Before: the web engine's own XML view of the 1 MB file.
    {
        QWebEngineView web;
        const auto [loadMs, ok] = LoadInto(web, files[0]);
        const long renderer = static_cast<long>(web.page()->renderProcessPid());
        std::printf("web engine XML view, 1 MB: load %s in %.0f ms; program %.0f MB above idle, renderer %.0f MB "
                    "(peak %.0f MB)\n",
                    ok ? "finished" : "failed", loadMs, StatusMb(0, "VmRSS:") - idle, StatusMb(renderer, "VmRSS:"),
                    StatusMb(renderer, "VmHWM:"));
    }
    // The page engine with a stylesheet of the user's (CSS), at the sizes
    // around the bound the preview gives it.
    const std::string css = folder + "/look.css";
    std::ofstream(css) << "Invoices { display: block; font-family: monospace }\nInvoice { display: block; margin: 2px }\n"
                          "Customer { font-weight: bold }\nItem { display: block; color: navy }\n";
    for (const std::uint64_t mb : {1, 2, 4}) {
        const std::string styled = folder + "/styled" + std::to_string(mb) + "MB.xml";
        if (!std::filesystem::exists(styled)) {
            Generate(styled + ".tmp", mb << 20);
            std::ifstream in(styled + ".tmp", std::ios::binary);
            std::ofstream out(styled, std::ios::binary);
            std::string first;
            std::getline(in, first);
            out << first << "\n<?xml-stylesheet type=\"text/css\" href=\"look.css\"?>\r\n" << in.rdbuf();
            std::filesystem::remove(styled + ".tmp");
        }
        QWebEngineView web;
        const auto [loadMs, ok] = LoadInto(web, styled);
        const long renderer = static_cast<long>(web.page()->renderProcessPid());
        std::printf("web engine with a CSS stylesheet, %llu MB: load %s in %.0f ms; renderer %.0f MB (peak %.0f MB)\n",
                    static_cast<unsigned long long>(mb), ok ? "finished" : "failed", loadMs,
                    StatusMb(renderer, "VmRSS:"), StatusMb(renderer, "VmHWM:"));
    }
    for (int i = 0; i < 50; ++i)
        Pump();
    const double idleAfterWeb = StatusMb(0, "VmRSS:");
    std::printf("program after the web view went: %.0f MB resident (the idle figure below)\n\n", idleAfterWeb);

    // ---- After: the text view.
    std::printf("%8s %14s %12s %12s %12s %14s %16s\n", "size", "first screen", "last line", "coloured", "lines",
                "memory above", "last line+back");
    for (std::size_t i = 0; i < files.size(); ++i) {
        CXmlTextView view;
        view.resize(900, 700);
        view.show();
        Pump();
        const double base = StatusMb(0, "VmRSS:");
        const auto start = Clock::now();
        view.Open(files[i]);
        while (view.VisibleLines().empty() && Ms(start) < 60000)
            Pump();
        Draw(view);
        const double firstMs = Ms(start);
        // Ctrl+End at once: the view follows the end until the lines are all known.
        view.GoToEnd();
        const auto atLastLine = [&view] {
            const std::vector<TextLine> shown = view.VisibleLines();
            return view.Index()->IsComplete() && !shown.empty() && shown.back().number + 1 == view.Index()->LineCount();
        };
        while (!atLastLine() && Ms(start) < 60000)
            Pump();
        Draw(view);
        const double linesMs = Ms(start);
        const bool reached = atLastLine();
        view.GoToStart();
        Draw(view);
        const auto jump = Clock::now();
        view.GoToEnd();
        Draw(view);
        const bool atEnd = !view.VisibleLines().empty() && view.VisibleLines().back().number + 1 == view.LineCount();
        view.GoToStart();
        Draw(view);
        const double jumpMs = Ms(jump);
        while (!view.IsIndexComplete())
            Pump();
        const double lexedMs = Ms(start);
        std::printf("%6llu MB %11.1f ms %9.0f ms %9.0f ms %12llu %11.1f MB %13.1f ms%s\n",
                    static_cast<unsigned long long>(sizesMb[i]), firstMs, linesMs, lexedMs,
                    static_cast<unsigned long long>(view.LineCount()), StatusMb(0, "VmRSS:") - base, jumpMs,
                    atEnd && reached ? "" : " (the end was not reached)");

        if (sizesMb[i] == 100) {
            // Find near the end, from the top, as the view's Find Next does.
            const auto find = Clock::now();
            CTextFinder finder(kNeedle, false);
            const auto match = finder.Forward(view.Index()->Fd(), view.Index()->FileSize(), 0,
                                              [](std::uint64_t) { Pump(); return true; });
            if (match)
                view.Select(match->offset, match->length);
            Draw(view);
            std::printf("         Find near the end of 100 MB: %s in %.0f ms\n", match ? "found" : "NOT found", Ms(find));
        }
        if (i + 1 == files.size() && sizesMb[i] > 100) {
            // Cancel asked for once a search that finds nothing has read 64 MB.
            CTextFinder finder("absent from the file", false);
            const auto search = Clock::now();
            Clock::time_point asked{};
            bool cancel = false;
            finder.Forward(view.Index()->Fd(), view.Index()->FileSize(), 0, [&](std::uint64_t searched) {
                Pump();
                if (!cancel && searched >= (64u << 20)) {
                    cancel = true;
                    asked = Clock::now();
                }
                return !cancel;
            });
            // A click on Cancel waits for the next look between blocks: at most one block's search.
            const double searchedMs = Ms(search);
            const double blocks = static_cast<double>(finder.BytesRead()) / CTextFinder::kBlock;
            std::printf("         Cancel of a search of %llu MB: seen between blocks of %zu MB, one every %.1f ms "
                        "(%.0f MB in %.0f ms); ended %.2f ms after the request\n",
                        static_cast<unsigned long long>(sizesMb[i]), CTextFinder::kBlock >> 20,
                        blocks > 0 ? searchedMs / blocks : 0.0, static_cast<double>(finder.BytesRead()) / (1 << 20),
                        searchedMs, cancel ? Ms(asked) : 0.0);
        }
    }
    return 0;
}
