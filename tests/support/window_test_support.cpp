/*
 * Gives the GUI tests one styled QApplication for the whole run, and a way to save what a widget
 * shows as a PNG file.
 */
#include "support/window_test_support.h"

#include "widgets/style.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::test {

QString SaveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = QStringLiteral(CORVANE_TEST_OUTPUT);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QPixmap shot = widget.grab();
    // Both checks are non-fatal, so the path is returned even when the grab or the save failed.
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    return path;
}

namespace {

// One application for the whole test program, styled as the program is.
class TApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // These are static because QApplication keeps references to argc and argv for as long as
        // it lives.
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Corvane"));
        ApplySlateClassico(*m_app);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

// Registered during static initialization, so the application exists before any test runs; gtest
// owns the environment and frees it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace

} // namespace corvane::test
