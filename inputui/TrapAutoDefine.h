#pragma once
// The Auto-Define Fields run of the trap bar without its window: which
// report pages are sampled, where the fields of a floating trap start, and
// the run itself, which feeds the field wizard and turns its proposals into
// working fields.

#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class CTrapBarSession;
class ITrapPageSource;

inline constexpr int kAutoDefinePages = 200;

// The pages (1-based, ascending) to sample of a report of n pages: all of
// them when wanted >= n, else five runs of wanted / 5 consecutive pages, the
// first at page 1, the pages left out split into four gaps (the first
// (n - wanted) mod 4 gaps one page longer).
std::vector<int> SpreadPages(int n, int wanted = kAutoDefinePages);

// The pages the run samples: the pages indexed so far, or when fewer than
// 200 are, the report's total pages, at most 200.
int PagesToSample(int pagesIndexed, int totalPages);

// On a floating trap: the fields (start, width) on the trap-line sample
// `line` (trailing blanks already trimmed) after the words of `mask`: a word
// holding a letter or digit class starts a field at its own first column,
// any other word after its end; blanks and punctuation of the line are
// skipped; each field reaches to the end of the line.
std::vector<std::pair<int, int>> FloatingFieldStarts(std::string_view line, std::string_view mask);

// Replaces the working fields of the session's template by the fields the
// wizard finds on its samples and on the pages of `pages` (samples only when
// null). Trap and limit messages show as they arise; the run goes on after
// trap messages and stops adding at the first refused field.
void RunAutoDefineFields(CTrapBarSession& session, ITrapPageSource* pages);

// A floating template's fields widened to the longest text that the trap
// line shows on the given pages, then on its own sample.
void WidenFloatingFromPages(CTrapBarSession& session, ITrapPageSource* pages, const std::vector<int>& chosen);

} // namespace tarnwick
