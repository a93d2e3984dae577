// Pastes into a lookup table grid on the offscreen platform: a clipboard of
// many short lines (more than the grid takes), and one line whose output
// cell is far longer than its Character(20) column, then repaints the grid;
// prints the time of each and the peak memory.
//
//   bench_lookuppaste [lines] [cell megabytes]     (defaults 1000000 and 50)

#include "../BenchTiming.h"

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/LookupField.h"
#include "engine/TableField.h"
#include "outputui/TableLookupGrid.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tarnwick;
using namespace benchtiming;

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 50;

    auto messages = std::make_shared<RecordingMessageService>();
    SetMessageService(messages);
    const CRealField input("In", kFieldCharacter, 20, 0, true, 1, 0, 0, 20, nullptr, false, nullptr, false);
    const CLookupField lookup("Out", kFieldCharacter, 20, 0, true);

    CTableLookupGrid grid;
    grid.resize(600, 400);
    grid.Initialize();
    grid.SetColumnTypes(&input, &lookup);
    grid.show();
    QApplication::processEvents();

    QString many;
    many.reserve(static_cast<qsizetype>(lines) * 6);
    for (long i = 0; i < lines; ++i)
        many += QStringLiteral("k\tv\n");
    auto start = Clock::now();
    grid.PasteText(many);
    grid.repaint();
    std::printf("%ld lines: %.3f s, %d rows, %zu messages\n", lines, Seconds(start), grid.GetRowCount(),
                messages->boxes().size());

    const QString huge = QStringLiteral("k\t") + QString(static_cast<qsizetype>(megabytes) << 20, QLatin1Char('z'));
    grid.setCurrentIndex(grid.Model().index(0, 0));
    start = Clock::now();
    const bool pasted = grid.PasteText(huge);
    grid.repaint();
    std::printf("%ld MB cell: %.3f s, %s\n", megabytes, Seconds(start), pasted ? "pasted" : "refused");
    std::printf("peak memory: %ld MB\n", PeakRssKb() / 1024);
    return 0;
}
