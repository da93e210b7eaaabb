#pragma once
// Answers the modal dialogs and message boxes a test provokes, so none is left waiting.
//
// While armed it polls for the active modal widget; each new one it finds is recorded (its class,
// window title and, for a QMessageBox, icon and text) and answered: a message box by the button
// whose text is in the answer list (or its default/escape button), any other dialog by reject().

#include <QAbstractButton>
#include <QByteArray>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <functional>

struct ModalRecord
{
    QString className;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString answered;
    // The box's parent window, to check which window a message belongs to.
    QPointer<QWidget> parent;
};

// What a failed count of boxes prints: each record's class and text.
inline QByteArray modalTexts(const QVector<ModalRecord> &records)
{
    QStringList texts;
    for (const ModalRecord &r : records)
        texts << r.className + QStringLiteral(": ") + r.text;
    return texts.join(QStringLiteral(" | ")).toUtf8();
}

class ModalAnswerer : public QObject
{
public:
    // answers: button texts to press, in order of the boxes to come (the last one repeats);
    // an empty list presses each box's escape or default button.
    explicit ModalAnswerer(QStringList answers = {}, QObject *parent = nullptr)
        : QObject(parent), pending(std::move(answers))
    {
        if (QWidget *up = QApplication::activeModalWidget())
            handled << up;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    const QVector<ModalRecord> &seen() const { return records; }
    void setAnswers(const QStringList &answers) { pending = answers; }
    void clear() { records.clear(); }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // A window already answered, or the one that was up when the answerer came, is active
        // again while a box over it closes (a late poll can land there on a loaded machine): it
        // is not a new box as long as it has not closed since.
        handled.erase(std::remove_if(handled.begin(), handled.end(),
                                     [](const QPointer<QWidget> &h) { return !h || !h->isVisible(); }),
                      handled.end());
        if (!w || w == last || handled.contains(w))
            return;
        last = w;
        handled << w;
        ModalRecord rec;
        rec.className = QString::fromLatin1(w->metaObject()->className());
        rec.title = w->windowTitle();
        rec.parent = w->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            rec.text = box->text();
            rec.icon = box->icon();
            QAbstractButton *choice = nullptr;
            const QString wanted = pending.isEmpty() ? QString() : pending.first();
            if (pending.size() > 1)
                pending.removeFirst();
            for (QAbstractButton *b : box->buttons()) {
                rec.buttons << b->text();
                if (!wanted.isEmpty() && b->text() == wanted)
                    choice = b;
            }
            if (!choice)
                choice = box->escapeButton() ? box->escapeButton()
                                             : static_cast<QAbstractButton *>(box->defaultButton());
            if (!choice && !box->buttons().isEmpty())
                choice = box->buttons().first();
            rec.answered = choice ? choice->text() : QString();
            records.push_back(rec);
            if (choice)
                QTimer::singleShot(0, choice, &QAbstractButton::click);
        } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
            records.push_back(rec);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        } else {
            records.push_back(rec);
        }
    }

    QStringList pending;
    QVector<ModalRecord> records;
    QPointer<QWidget> last;
    QList<QPointer<QWidget>> handled;
    QTimer timer;
};

// Runs body once on the first modal dialog of class Dialog that comes up, for a test that drives
// the dialog itself (fills it in, then accepts or rejects it) while the code under test waits in
// exec().
template <class Dialog>
void whenModal(std::function<void(Dialog *)> body)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            body(dialog);
        }
    });
    timer->start();
}
