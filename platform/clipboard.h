#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// What the lower layers need of the system clipboard; the application supplies the real one and
// tests a fake. Formats are registered by name and carried as raw bytes.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual int RegisterFormat(const QString& name) = 0;
    virtual void SetData(int format, const QByteArray& data) = 0;
    virtual bool HasData(int format) const = 0;
    virtual QByteArray Data(int format) const = 0;
    virtual void SetText(const QString& text) = 0;
};

// The process's clipboard, or nullptr when none was installed (no display).
IClipboard* Clipboard();
void SetClipboard(IClipboard* clipboard);

} // namespace corvane
