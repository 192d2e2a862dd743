/*
 * Keeps one process-wide clipboard pointer: SetClipboard stores it as given, Clipboard returns it.
 */
#include "platform/clipboard.h"

namespace corvane {

namespace {
IClipboard* g_clipboard = nullptr;
}

IClipboard* Clipboard() {
    return g_clipboard;
}

void SetClipboard(IClipboard* clipboard) {
    g_clipboard = clipboard;
}

} // namespace corvane
