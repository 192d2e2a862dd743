#pragma once

class QPrinter;

namespace corvane {

// The printer documents go to; none by default, and then nothing is printed. The application
// sets the one the user chose, tests a printer writing PDF.
void SetCurrentPrinter(QPrinter* printer);
QPrinter* CurrentPrinter();

} // namespace corvane
