/*
 * Runs Auto-Define Fields against a trap bar session. The trap line's own fields come first for a
 * floating trap. CFieldWizard then proposes the other fields in up to four passes over the sampled
 * pages, reading characters, values and continuations, and its descriptions become working fields.
 * ForEachPage holds the page loop shared by these passes and by the widening of floating fields.
 * Each pass reloads the same chosen pages through the page source.
 */
#include "inputui/FieldWizard.h"
#include "inputui/FieldWizardPage.h"
#include "inputui/TrapAutoDefine.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapBarSession.h"
#include "inputui/TrapPageSource.h"

#include "engine/PlPage.h"

#include <QApplication>

namespace tarnwick {

namespace {

std::string_view TrimmedRight(std::string_view text)
{
    // Only blanks and tabs are trimmed; other white space stays.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// One pass over the chosen pages, each analysed with the state of a directly
// preceding page; a page that cannot be had ends the pass. `gap` runs before
// a page that does not follow the one before it.
template <typename Each, typename Gap>
void ForEachPage(ITrapPageSource* pages, const std::vector<int>& chosen, int level, int rows, Each&& each, Gap&& gap)
{
    // Without a page source there are no pages, and the wizard works on the template's own samples
    // only.
    if (!pages)
        return;
    int previous = 0;
    for (int number : chosen) {
        const PlPage* page = pages->LoadAnalysedPage(number);
        if (!page)
            break;
        // The gap callback runs only between two loaded pages that are not consecutive, never
        // before the first page.
        if (previous > 0 && number != previous + 1)
            gap();
        // The lines are cut to the template level and sample row count given by the caller.
        const std::vector<WizardLine> lines = WizardLinesOfPage(*page, pages->Levels(), level, rows);
        each(WizardPage(lines));
        previous = number;
    }
}

} // namespace

void WidenFloatingFromPages(CTrapBarSession& session, ITrapPageSource* pages, const std::vector<int>& chosen)
{
    const PlLevel& working = session.Working();
    const int trapLine = working.GetTrapLine();
    ForEachPage(
        pages, chosen, session.EditIndex(), working.GetSampleCount(),
        [&](WizardPage page) {
            // Only lines on the trap-line row can widen floating fields.
            for (const WizardLine& line : page) {
                if (line.row == trapLine)
                    session.WidenFloatingFields(line.text);
            }
        },
        [] {});
    // The own sample is applied last, after every sampled page.
    session.WidenFloatingFields(working.GetSampleLine(trapLine));
}

void RunAutoDefineFields(CTrapBarSession& session, ITrapPageSource* pages)
{
    // Auto-define replaces the fields: every working field is removed and the trap applied before
    // the wizard reads the samples, and the trap is applied again at the end to the new fields.
    session.RemoveAllFields();
    session.ApplyTrap(false);

    const int level = session.EditIndex();
    const int rows = session.Working().GetSampleCount();
    const bool floating = session.IsFloatingTrapOn();
    const int trapLine = session.Working().GetTrapLine();
    CFieldWizard wizard(level, rows, session.MaxTrapLength());
    for (int i = 0; i < rows; ++i)
        wizard.AddSampleLine(i, session.Working().GetSampleLine(i));

    // The pages come from the count the source offers, spread over at most kAutoDefinePages pages.
    // Without a source the list is empty.
    const std::vector<int> chosen =
        pages ? SpreadPages(pages->PagesForSampling(kAutoDefinePages), kAutoDefinePages) : std::vector<int>();
    auto noGap = [] {};

    bool propose = true;
    if (floating) {
        // The trap line is trimmed first, so trailing blanks do not count toward the last field's
        // width.
        const std::string line(TrimmedRight(session.Working().GetSampleLine(trapLine)));
        for (const auto& [start, width] : FloatingFieldStarts(line, session.Working().GetMask())) {
            // A refused field stops the loop; the fields already defined stay.
            if (!session.DefineField(trapLine, start, width))
                break;
        }
        session.RecomputeFloatingFields();
        WidenFloatingFromPages(session, pages, chosen);
        // When the template has only the trap line, it is complete once the floating fields are
        // defined and widened.
        propose = rows > 1;
    }

    if (propose) {
        ForEachPage(pages, chosen, level, rows, [&](WizardPage page) { wizard.ObserveCharacters(page); }, noGap);
        std::function<bool(std::string_view)> marker;
        // Without a page source the marker stays empty when FindProposals receives it.
        if (pages)
            marker = [pages](std::string_view line) { return pages->IsHtmlMarkerLine(line); };
        wizard.FindProposals(floating, trapLine, marker);
        // The values pass runs only when there are proposals, and the multiline marking applies
        // only to fixed traps.
        if (wizard.ProposalCount() > 0) {
            ForEachPage(pages, chosen, level, rows, [&](WizardPage page) { wizard.ObserveValues(page); }, noGap);
            if (!floating)
                wizard.MarkMultilineCandidates();
        }
        if (wizard.CandidateCount() > 0) {
            // This is the one pass that reports page gaps, so the wizard knows when two sampled
            // pages are not consecutive.
            ForEachPage(
                pages, chosen, level, rows, [&](WizardPage page) { wizard.ObserveContinuation(page); },
                [&] { wizard.PageGap(); });
            wizard.EndContinuationPass();
        }
        if (wizard.ProposalCount() > 0) {
            CReportDB names;
            // Names are checked against the combined field table. The first field the session
            // refuses ends the adding.
            session.FillCombinedTable(names);
            for (const WizardFieldDescription& description : wizard.Descriptions()) {
                if (!session.AddWizardField(names, description))
                    break;
            }
        }
    }
    session.ApplyTrap(false);
}

void CTrapBar::OnAutoDefineFields()
{
    // The wait cursor stays until the run is over and the bar is refreshed. Focus then goes to the
    // sample editor, if there is one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunAutoDefineFields(m_session, m_pageSource.get());
    Refresh();
    if (m_fieldEdit)
        m_fieldEdit->setFocus();
    QApplication::restoreOverrideCursor();
}

} // namespace tarnwick
