#pragma once
// The test a template's new name passes when it is typed into the template
// tree: blanks at both ends removed, something left, every character one that
// Windows-1252 can store, a valid table name, and no other template's name in
// any case.

#include <QString>

#include <string>

namespace tarnwick {

class CLevelArray;

struct TemplateLabelCheck {
    unsigned message = 0; // 0 accepted, else the message that refuses it
    std::string name;     // the trimmed name, when accepted
};

// The name typed for template level: 1217 empty, 1294 a character that
// Windows-1252 cannot store, 1292 an illegal character, 1284 another defined
// template's name.
TemplateLabelCheck CheckTemplateLabel(const QString& typed, int level, const CLevelArray& levels);

} // namespace tarnwick
