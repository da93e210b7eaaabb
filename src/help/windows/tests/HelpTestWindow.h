#pragma once
// A help main window over a small documentation tree, for the help window tests: the pages
// live in a temporary folder, the configuration is made for them (no profile file), and the
// window is set up as the entry leaves it.

#include "Config.h"
#include "HelpWindow.h"
#include "HelpWindowFixture.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "TabbedBrowser.h"

#include <QApplication>
#include <QTest>

#include <memory>

struct HelpTestWindow
{
    explicit HelpTestWindow(QMap<QString, QString> properties = {}, const QList<HelpDocSet> &sets = {})
    {
        if (!properties.contains("name"))
            properties.insert("name", "testdocs");
        if (!properties.contains("title"))
            properties.insert("title", "Kalvoro Help");
        config.reset(makeHelpConfig(properties, sets));
        window.reset(new assistantLib::MainWindow);
        // The navigation panel reads the sets' documentation files while it sets up and reports
        // each one that is missing in a message box; these tests' sets have none, so the boxes
        // are answered here.
        ModalAnswerer answers;
        window->setup();
    }
    ~HelpTestWindow()
    {
        window.reset();
        config.reset();
    }

    assistantLib::TabbedBrowser *tabs() const { return window->browsers(); }
    assistantLib::HelpWindow *page() const { return tabs()->currentPage(); }

    // Loads a page into the current tab and waits until it shows.
    bool load(const QString &file)
    {
        window->showLink(assistantLib::MainWindow::fileNameToUrl(file));
        return page() && page()->source().toLocalFile() == file;
    }

    HelpDocs docs;
    std::unique_ptr<assistantLib::Config> config;
    std::unique_ptr<assistantLib::MainWindow> window;
};
