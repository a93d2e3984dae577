#pragma once
// Which help page explains a help context: a dialog, bar or pane id, or the
// string id of a message box. The table in HelpMap.cpp is the one list of the
// help contexts that have a page; every other context shows the index.

#include <span>
#include <string_view>

namespace resources {

// The page shown when no context is given or a context has no page of its own.
inline constexpr std::string_view kDefaultHelpPage = "index.htm";

// One help context and its page: a page name among the program's pages, for a
// message followed by "#m<id>", the place on the page that explains it.
struct HelpTopic {
    unsigned contextId;
    std::string_view page;
};

// Every help context with a page of its own, sorted by id, no id twice.
std::span<const HelpTopic> helpTopics();

// The help page of a context id; kDefaultHelpPage for 0 and unknown ids.
std::string_view helpPageFor(unsigned contextId);

// The dynamic property (an unsigned) through which a window names the help
// context its Help opens: the dialog bases set it with the context, the panes
// and bars with help of their own when they are made. A window's context
// can so be read from the window itself.
inline constexpr char kHelpContextProperty[] = "helpContext";

// The same for a message box with Help: its context is the message's string
// id, which opens the place on a page that explains the message.
inline constexpr char kMessageHelpContextProperty[] = "messageHelpContext";

} // namespace resources
