#include "AppOptions.h"

#include "ui_AppOptions.h"

AppOptions::AppOptions(QWidget *parent, AudioOperations *engineIn, AppSettings *settingsIn)
    : QDialog(parent), mainWindow(parent), engine(engineIn), settings(settingsIn)
{
    form = new Ui_AppOptions;
    form->setupUi(this);
    setWindowTitle(tr("%1 - Opções").arg(QStringLiteral("Kalvoro")));
}

AppOptions::~AppOptions()
{
    delete form;
}

bool AppOptions::showOptions(bool check)
{
    fileCheck = check;
    return exec() == QDialog::Accepted;
}

void AppOptions::cancelOptions() { done(QDialog::Rejected); }
void AppOptions::confirmOptions() { done(QDialog::Rejected); }
void AppOptions::show_expand_collapse(int) {}
void AppOptions::sampleRateChanged(int) {}
void AppOptions::nmrBuffersChange(int) {}
void AppOptions::bufferSizeChange(int) {}
void AppOptions::inpDevicePressed(QTreeWidgetItem *) {}
void AppOptions::outDevicePressed(QTreeWidgetItem *) {}
void AppOptions::update_auto_start(bool) {}
void AppOptions::update_auto_save(bool) {}
void AppOptions::makeConnections() {}
void AppOptions::loadOptions() {}
void AppOptions::listDevices() {}
void AppOptions::addApiDevices(RtAudio *, int, const QString &) {}
bool AppOptions::showDeviceInfo(QTreeWidgetItem *, bool) { return false; }
void AppOptions::fillSampleRates() {}
bool AppOptions::applyAudioOptions() { return false; }
void AppOptions::releaseAudio() {}
