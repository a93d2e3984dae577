#pragma once
// A label a tree refused, offered once to the editor that reopens on its item,
// so that the user corrects what was typed instead of typing it again.

#include <QPersistentModelIndex>
#include <QString>

namespace tarnwick {

class CRejectedLabel {
public:
    void Keep(const QPersistentModelIndex& index, const QString& text)
    {
        m_index = index;
        m_text = text;
    }
    void Forget()
    {
        m_index = QPersistentModelIndex();
        m_text.clear();
    }
    // The kept text when index is its item (an empty text stays non-null), else
    // a null string; taken once.
    QString Take(const QModelIndex& index)
    {
        if (!m_index.isValid() || m_index != index)
            return QString();
        QString text = m_text.isNull() ? QStringLiteral("") : m_text;
        Forget();
        return text;
    }

private:
    QPersistentModelIndex m_index;
    QString m_text;
};

} // namespace tarnwick
