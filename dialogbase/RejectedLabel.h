#pragma once
// A label a tree refused, offered once to the editor that reopens on its item,
// so that the user corrects what was typed instead of typing it again. The
// refusal itself is shown once: the reopened editor that ends with the same
// text (Enter again, or the focus going to a dialog) ends quietly, keeping
// the old name, instead of bringing the message back over whatever is up.

#include <QPersistentModelIndex>
#include <QString>

namespace tarnwick {

class CRejectedLabel {
public:
    void Keep(const QPersistentModelIndex& index, const QString& text)
    {
        m_index = index;
        m_text = text;
        m_shownIndex = index;
        m_shownText = text;
    }
    void Forget()
    {
        m_index = QPersistentModelIndex();
        m_text.clear();
        m_shownIndex = QPersistentModelIndex();
        m_shownText.clear();
    }
    // The kept text when index is its item (an empty text stays non-null), else
    // a null string; taken once. An editor that opens with nothing kept is a
    // new edit: what was refused before no longer counts.
    QString Take(const QModelIndex& index)
    {
        if (!m_index.isValid() || m_index != index) {
            Forget();
            return QString();
        }
        QString text = m_text.isNull() ? QStringLiteral("") : m_text;
        m_index = QPersistentModelIndex();
        m_text.clear();
        return text;
    }
    // True when the text was refused on this item already and the editor
    // reopened with it: the refusal is not shown again.
    bool WasRefused(const QModelIndex& index, const QString& text) const
    {
        return m_shownIndex.isValid() && m_shownIndex == index && m_shownText == text;
    }

private:
    QPersistentModelIndex m_index;
    QString m_text;
    QPersistentModelIndex m_shownIndex;
    QString m_shownText;
};

} // namespace tarnwick
