#pragma once

#include <QString>

namespace corvane {

// What the data layer has to tell the user. The application shows the text on its own GUI
// thread whatever thread calls; tests record it.
class IDataMessages {
public:
    virtual ~IDataMessages() = default;
    virtual void ShowMessage(const QString& text) = 0;
};

// The installed messages, or nullptr: then nothing is shown.
IDataMessages* DataMessages();
void SetDataMessages(IDataMessages* messages);

} // namespace corvane
