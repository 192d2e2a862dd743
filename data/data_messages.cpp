/*
 * Keeps the installed messages sink in an atomic pointer, so any thread may read or replace it.
 */
#include "data/data_messages.h"

#include <atomic>

namespace corvane {

namespace {
std::atomic<IDataMessages*> g_messages{nullptr};
}

IDataMessages* DataMessages() {
    return g_messages.load();
}

void SetDataMessages(IDataMessages* messages) {
    g_messages.store(messages);
}

} // namespace corvane
