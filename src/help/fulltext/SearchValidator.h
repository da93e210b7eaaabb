#pragma once
// What the search tab's line edit accepts: letters and digits of any script, space, the three
// quotes (", ', `), '*', '-' and '_'. Anything else is refused as it is typed or pasted, so a
// query never holds characters the index cannot match (such as '#' or '.').

#include <QValidator>

namespace assistantLib {

class SearchValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SearchValidator(QObject *parent) : QValidator(parent) {}

    State validate(QString &input, int &position) const override;
};

} // namespace assistantLib
