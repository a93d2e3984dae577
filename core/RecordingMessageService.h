#pragma once
// A message service for tests: records every box and help request and
// answers boxes from a queue of replies (the box's default button when the
// queue is empty). Install it with SetMessageService.

#include "core/Messages.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

class RecordingMessageService final : public IMessageService {
public:
    int showMessageBox(const MessageRequest& request) override
    {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(request);
        m_helpContextsWhileShown.push_back(GetCurrentHelpContext());
        if (m_replies.empty())
            return DefaultButtonOf(request.style);
        const int reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    }
    void showHelpPage(std::string_view page) override
    {
        std::lock_guard lock(m_mutex);
        m_helpPages.emplace_back(page);
    }

    void queueReply(int button)
    {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(button);
    }
    std::vector<MessageRequest> boxes() const
    {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<unsigned> helpContextsWhileShown() const
    {
        std::lock_guard lock(m_mutex);
        return m_helpContextsWhileShown;
    }
    std::vector<std::string> helpPages() const
    {
        std::lock_guard lock(m_mutex);
        return m_helpPages;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_replies;
    std::vector<MessageRequest> m_boxes;
    std::vector<unsigned> m_helpContextsWhileShown;
    std::vector<std::string> m_helpPages;
};

} // namespace tarnwick
