#include "app/main_form.h"
#include "widgets/style.h"
#include "widgets/widget_services.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    corvane::ApplySlateClassico(app);
    corvane::TWidgetServices services;
    // The main window makes the other forms: the browsers, the result map and the dialogs.
    corvane::TCorvaneMainForm mainForm(services);
    mainForm.show();
    return app.exec();
}
