#pragma once
// Acts on the pop-up menu (or modal dialog) that code under test opens and waits in, the way a
// user would: from the event loop the menu runs, an entry is chosen by its text with the keys.
//
// onNextPopup() arms a watcher (a timer named "popupWatcher", child of the application, so that
// a test's cleanup can drop one whose pop-up never came); chooseMenuEntry() picks an entry.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the next modal dialog or pop-up menu that opens, from the event loop it runs in.
inline void onNextPopup(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("popupWatcher"));
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget *w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

// Chooses the entry of that text in a pop-up menu, as Return on the highlighted entry does, so
// that the menu's exec() returns it.
inline void chooseMenuEntry(QWidget *popup, const QString &text)
{
    auto *menu = qobject_cast<QMenu *>(popup);
    QVERIFY(menu);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + text));
}

// Drops the watchers whose pop-up never came, so that they cannot act on a later test's.
inline void dropPopupWatchers()
{
    for (QTimer *watcher : qApp->findChildren<QTimer *>(QStringLiteral("popupWatcher"), Qt::FindDirectChildrenOnly))
        delete watcher;
}
