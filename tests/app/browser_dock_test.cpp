/*
 * Tests how TBrowserDock places each browser form's body into a sheet of a QTabWidget: a docked
 * browser's tab stays hidden until an open button shows it, undocking moves the body into the form
 * as a floating window, and closing that window docks it back and emits BrowserAttached once. The
 * fixture gives the dock five sheets, of which the first, the map sheet, carries no browser, and
 * pairs Forms[k] with Sheets[k + 1]. Freeing a form also frees its body, whether the body sits in
 * a sheet or in the form itself.
 */
#include "app/browser_dock.h"
#include "app/interact_form.h"
#include "app/paths_form.h"
#include "app/shp_browser_form.h"
#include "app/topo_browser_form.h"

#include "engine/session.h"
#include "graphics/geom_object.h"
#include "graphics/map_object_container.h"
#include "support/fake_services.h"
#include "support/window_test_support.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;
using namespace corvane::test;

namespace {

std::unique_ptr<TGeomObject> Factory() {
    return std::make_unique<TGeomObject>();
}

// The main window's page control with the four browser sheets, their browsers docked with
// their tabs hidden as on the first timer tick.
class BrowserDockTest : public ::testing::Test {
protected:
    // The five containers are declared before Session, so they are already built when this
    // initializer passes them in; members are built in declaration order, not in the order of the
    // initializer list.
    BrowserDockTest() : Session({Shp, Borders, Orphans, Nodes, Paths, Factory, Factory}) {}

    void SetUp() override {
        Pages.resize(760, 420);
        for (const char* name :
             {"MapSheet", "SHPSheet", "TopoSheet", "InteractSheet", "PathsSheet"}) {
            auto* sheet = new QWidget;
            sheet->setObjectName(QString::fromLatin1(name));
            Sheets.push_back(sheet);
        }
        Pages.addTab(Sheets[0], QStringLiteral("Map"));
        Pages.addTab(Sheets[1], QStringLiteral("Coverage"));
        Pages.addTab(Sheets[2], QStringLiteral("Topology"));
        Pages.addTab(Sheets[3], QStringLiteral("Travel Matrix"));
        Pages.addTab(Sheets[4], QStringLiteral("MST"));
        // The order here must match the sheet order above: Coverage, Topology, Travel Matrix and
        // MST, which is sheets 1 to 4.
        Forms = {Shp_.get(), Topo.get(), Interact.get(), PathsForm.get()};
        for (size_t k = 0; k < Forms.size(); ++k) {
            Dock.AddBrowser(*Forms[k], *Sheets[k + 1]);
            // With false the tab stays hidden, as the first test checks with TabShown for each of
            // the four browser pages.
            Dock.DockBrowser(*Forms[k], *Sheets[k + 1], false);
        }
        Pages.setCurrentIndex(0);
        Pages.show();
        // isVisible and window() in the tests only mean something once the page control is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Pages));
    }

    void TearDown() override {
        // The forms go before the pages they dock into.
        Shp_.reset();
        Topo.reset();
        Interact.reset();
        PathsForm.reset();
    }

    bool TabShown(int index) const { return Pages.isTabVisible(index); }

    TMapObjectContainer Shp, Borders, Orphans, Nodes, Paths;
    TEngineSession Session;
    TFakeServices Services;
    QTabWidget Pages;
    std::vector<QWidget*> Sheets;
    // Pages is declared above Dock, so it is built before the dock that is given it.
    TBrowserDock Dock{Pages};
    std::unique_ptr<TSHPBrowserForm> Shp_ = std::make_unique<TSHPBrowserForm>(Services, Session);
    std::unique_ptr<TTopoBrowserForm> Topo = std::make_unique<TTopoBrowserForm>(Services, Session);
    std::unique_ptr<TInteractForm> Interact = std::make_unique<TInteractForm>(Services);
    std::unique_ptr<TPathsForm> PathsForm = std::make_unique<TPathsForm>(Services, Session);
    // Non-owning pointers into the unique_ptrs above; an entry no longer points to a form once
    // that form is reset in a test.
    std::vector<TBrowserForm*> Forms;
};

TEST_F(BrowserDockTest, DockedBrowsersLiveInTheirSheets) {
    for (size_t k = 0; k < Forms.size(); ++k) {
        TBrowserForm& form = *Forms[k];
        // For each of the four browsers, the dock maps form to sheet and sheet to form, the form
        // window itself stays hidden, and its body hangs in its sheet.
        EXPECT_TRUE(TBrowserDock::IsBrowserDocked(form)) << k;
        EXPECT_FALSE(form.isVisible()) << k;
        EXPECT_EQ(form.Body().parentWidget(), Sheets[k + 1]) << k;
        EXPECT_FALSE(TabShown(static_cast<int>(k) + 1)) << k;
        EXPECT_EQ(Dock.SheetOf(form), Sheets[k + 1]);
        EXPECT_EQ(Dock.BrowserOn(Sheets[k + 1]), &form);
    }
    // The map sheet has no browser, and its tab is the only one shown.
    EXPECT_EQ(Dock.BrowserOn(Sheets[0]), nullptr);
    EXPECT_TRUE(TabShown(0));

    // An open button shows a docked browser's tab and makes it the active page.
    Dock.ShowBrowser(*Topo);
    EXPECT_TRUE(TabShown(2));
    EXPECT_EQ(Pages.currentWidget(), Sheets[2]);
    EXPECT_TRUE(Topo->AdjGrid->isVisible());
    // The grid's top-level window is the page control, so the docked body really lives inside it.
    EXPECT_EQ(Topo->AdjGrid->window(), &Pages);
    SaveScreenshot(Pages, QStringLiteral("browser_docked"));
}

TEST_F(BrowserDockTest, UndockAndCloseDocksBack) {
    std::vector<TBrowserForm*> attached;
    // Records every attach, so the test can check it happens exactly once, on the close below.
    QObject::connect(&Dock, &TBrowserDock::BrowserAttached,
                     [&](TBrowserForm* form) { attached.push_back(form); });
    Dock.ShowBrowser(*PathsForm);
    Dock.UndockBrowser(*PathsForm, *Sheets[4]);
    EXPECT_FALSE(TBrowserDock::IsBrowserDocked(*PathsForm));
    EXPECT_TRUE(PathsForm->isVisible());
    EXPECT_FALSE(TabShown(4));
    // After undocking, the body's top-level window is the form, not the page control.
    EXPECT_EQ(PathsForm->PGrid->window(), PathsForm.get());
    // The memo counts as visible only once the floating window has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(PathsForm.get()));
    EXPECT_TRUE(PathsForm->StatsMemo->isVisible());

    // An open button raises the floating window.
    Dock.ShowBrowser(*PathsForm);
    EXPECT_FALSE(TabShown(4));

    // Closing the window docks it back, with its tab shown.
    PathsForm->close();
    EXPECT_TRUE(TBrowserDock::IsBrowserDocked(*PathsForm));
    EXPECT_FALSE(PathsForm->isVisible());
    EXPECT_TRUE(TabShown(4));
    EXPECT_EQ(PathsForm->PGrid->window(), &Pages);
    // Neither the undock nor the repeated ShowBrowser asked to attach; only the close did.
    EXPECT_EQ(attached, std::vector<TBrowserForm*>{PathsForm.get()});

    // Attaching a docked browser changes nothing.
    Dock.AttachBrowser(*PathsForm);
    EXPECT_EQ(attached.size(), 1u);
    // A form hidden while docked asks for nothing.
    PathsForm->show();
    PathsForm->hide();
    EXPECT_EQ(attached.size(), 1u);
}

TEST_F(BrowserDockTest, AFormFreedWhileDockedTakesItsBodyAlong) {
    // QPointer becomes null when the widget it watches is deleted, which shows whether freeing the
    // form took the body with it.
    QPointer<QWidget> body = &Shp_->Body();
    Shp_.reset();
    EXPECT_TRUE(body.isNull());
    // Nothing of the coverage browser is left in its sheet.
    EXPECT_EQ(Sheets[1]->findChildren<QWidget*>().size(), 0);
    // The undocked form frees its body as its own child.
    Dock.UndockBrowser(*Interact, *Sheets[3]);
    body = &Interact->Body();
    Interact.reset();
    EXPECT_TRUE(body.isNull());
}

} // namespace
