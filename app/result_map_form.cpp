/*
 * The program's result map is a TMapForm that opens its default template.
 */
#include "app/result_map_form.h"

#include "app/map_form.h"

namespace corvane {

std::unique_ptr<IResultMapForm> CreateResultMapForm(IAppServices& services, QWidget* parent) {
    return std::make_unique<TMapForm>(services, parent);
}

} // namespace corvane
