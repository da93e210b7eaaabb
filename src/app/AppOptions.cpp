#include "AppOptions.h"

#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "ImageExpand.h"
#include "SampleRates.h"
#include "ui_AppOptions.h"

#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

const QString productName = QStringLiteral("Kalvoro");

// Buffer counts the dialog offers, as long as count x size stays within what the driver side
// of the engine can hold.
const int bufferCounts[] = {2, 3, 4, 5, 6, 7, 8};
constexpr int maxBufferedFrames = 4096;

// The interface rows carry the stored interface number, so a device row finds its interface
// through the mapping table and never through the text shown to the user.
constexpr int interfaceRole = Qt::UserRole;

bool allowedCount(int count, int size)
{
    return count * size <= maxBufferedFrames;
}

// RtAudio's JACK back end opens a client of its own for every query, and the server now and
// then refuses one while other clients come and go; the device then reads as absent or not
// probed. Asking again costs a few milliseconds and keeps a present device in the lists.
constexpr int queryAttempts = 3;

unsigned int deviceCount(RtAudio *audio)
{
    unsigned int count = 0;
    for (int attempt = 0; attempt < queryAttempts && count == 0; ++attempt)
        count = audio->getDeviceCount();
    return count;
}

RtAudio::DeviceInfo deviceInfo(RtAudio *audio, int index)
{
    RtAudio::DeviceInfo info = audio->getDeviceInfo(static_cast<unsigned int>(index));
    for (int attempt = 1; attempt < queryAttempts && !info.probed; ++attempt)
        info = audio->getDeviceInfo(static_cast<unsigned int>(index));
    return info;
}

} // namespace

AppOptions::AppOptions(QWidget *parent, AudioOperations *engineIn, AppSettings *settingsIn)
    : QDialog(parent), mainWindow(parent), engine(engineIn), settings(settingsIn)
{
    form = new Ui_AppOptions;
    form->setupUi(this);
    setWindowTitle(tr("%1 - Opções").arg(productName));

    dsAudio = nullptr;
    asioAudio = nullptr;

    advancedToggle = new ImageExpand(form->advancedWidget);
    advancedToggle->setPixmaps(QStringLiteral(":/image/options/warningexpand.png"),
                               QStringLiteral(":/image/options/warningcollapse.png"));
    advancedToggle->scalePixmaps(form->advancedWidget->width(), form->advancedWidget->height());

    makeConnections();

    form->audioDeviceInpList->setColumnCount(2);
    form->audioDeviceInpList->hideColumn(1);
    form->audioDeviceInpList->setHeaderLabels({tr("Dispositivos de gravação"), tr("Número")});
    form->audioDeviceOutList->setColumnCount(2);
    form->audioDeviceOutList->hideColumn(1);
    form->audioDeviceOutList->setHeaderLabels({tr("Dispositivos de reprodução"), tr("Número")});
    form->audioDeviceNfoList->setColumnCount(1);

    advancedVisible = false;
    inputItem = nullptr;
    outputItem = nullptr;
}

AppOptions::~AppOptions()
{
    disconnect();
    delete dsAudio;
    delete asioAudio;
    delete advancedToggle;
    delete form;
}

void AppOptions::makeConnections()
{
    connect(form->okBtn, SIGNAL(clicked()), this, SLOT(confirmOptions()));
    connect(form->cancelBtn, SIGNAL(clicked()), this, SLOT(cancelOptions()));
    connect(form->audioDeviceInpList, SIGNAL(itemPressed(QTreeWidgetItem *, int)), this,
            SLOT(inpDevicePressed(QTreeWidgetItem *)));
    connect(form->audioDeviceOutList, SIGNAL(itemPressed(QTreeWidgetItem *, int)), this,
            SLOT(outDevicePressed(QTreeWidgetItem *)));
    connect(form->bufferSizeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(bufferSizeChange(int)));
    connect(form->nmrBuffersBox, SIGNAL(currentIndexChanged(int)), this, SLOT(nmrBuffersChange(int)));
    connect(form->sampleRateBox, SIGNAL(currentIndexChanged(int)), this, SLOT(sampleRateChanged(int)));
    // Two connections, as the dialog has always had them: the slot only sets a state, so the
    // second call changes nothing.
    connect(advancedToggle, SIGNAL(shownew(int)), this, SLOT(show_expand_collapse(int)));
    connect(advancedToggle, SIGNAL(shownew(int)), this, SLOT(show_expand_collapse(int)));
    connect(form->autoSaveCheck, SIGNAL(clicked(bool)), this, SLOT(update_auto_save(bool)));
    connect(form->autoStartCheck, SIGNAL(clicked(bool)), this, SLOT(update_auto_start(bool)));
}

bool AppOptions::showOptions(bool check)
{
    fileCheck = check;

    // The device fields of the engine may only change while no stream runs.
    if (engine->state.load() != AudioOperations::Stopped) {
        QMessageBox::information(mainWindow, productName,
                                 tr("Não é possível modificar opções durante o processamento"));
        return false;
    }

    // Some drivers refuse a second client on a device: free it before listing and testing.
    engine->closeAudio();
    loadOptions();
    listDevices();

    bool anyDevice = false;
    for (QTreeWidget *tree : {form->audioDeviceInpList, form->audioDeviceOutList})
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            anyDevice = anyDevice || tree->topLevelItem(i)->childCount() > 0;
    if (!anyDevice) {
        QMessageBox::information(this, tr("%1 - Opções").arg(productName),
                                 tr("Não existem dispositivos de áudio válidos instalados"));
        releaseAudio();
        setResult(QDialog::Rejected);
        return false;
    }

    fillSampleRates();
    if (inputItem)
        showDeviceInfo(inputItem, true);
    form->sampleRateBox->setEnabled(true);

    const int result = exec();
    releaseAudio();
    return result == QDialog::Accepted;
}

void AppOptions::releaseAudio()
{
    delete dsAudio;
    delete asioAudio;
    dsAudio = nullptr;
    asioAudio = nullptr;
    currentAudio = nullptr;
}

void AppOptions::loadOptions()
{
    form->titleLabel->setText(tr("Opções de configuração"));
    form->audioDeviceBox->setTitle(tr("  Dispositivos de áudio  "));
    form->inpSelectedDevice->setText(tr("Selecção"));
    form->audioDeviceInpEdit->setToolTip(tr("Dispositivo de entrada actualmente seleccionado"));
    form->outSelectedDevice->setText(tr("Selecção:"));
    form->audioDeviceOutEdit->setToolTip(tr("Dispositivo de saída actualmente seleccionado"));
    form->otherGroupBox->setTitle(tr("  Outras opções  "));
    form->autoStartCheck->setText(tr("Auto Start"));
    form->autoStartCheck->setToolTip(tr("Iniciar aplicação no arranque"));
    form->autoSaveCheck->setText(tr("Auto Save"));
    form->autoSaveCheck->setToolTip(tr("Guardar modificações automaticamente"));
    form->infoDeviceBox->setTitle(tr("  Informação de dispositivo  "));
    form->sampleRateLabel->setText(tr("Frequência de amostragem"));
    form->sampleRateBox->setToolTip(tr("Frequência de amostragem do áudio"));
    form->advancedLabel->setText(tr("Definições avançadas"));
    form->bufferSizeLabel->setText(tr("Tamanho do buffer"));
    form->bufferSizeBox->setToolTip(tr("Tamanho do buffer para processamento do áudio"));
    form->nmrBuffersLabel->setText(tr("Número de buffers"));
    form->nmrBuffersBox->setToolTip(tr("Número de buffers para processamento do áudio"));

    inputName = settings->playBackDeviceName();
    inputDeviceId = settings->playBackDeviceId;
    inputChannels = settings->playBackDeviceChannels;
    outputName = settings->recordDeviceName();
    outputDeviceId = settings->recordDeviceId;
    outputChannels = settings->recordDeviceChannels;
    sampleRate = settings->sampleRate;
    bufferSize = settings->bufferSize;
    numberOfBuffers = settings->nmrBuffers;
    apiNumber = settings->apiNumber;

    inputDuplex = false;
    outputDuplex = false;
    inputMatched = false;
    outputMatched = false;
    // The system's default devices replace the stored ones only while those are not usable.
    inputDefaultTaken = !settings->audioSettingsInvalid;
    outputDefaultTaken = !settings->audioSettingsInvalid;

    form->audioDeviceInpEdit->setText(inputName);
    form->audioDeviceOutEdit->setText(outputName);

    // The count list is still the one of the size last chosen, perhaps in an opening that was
    // cancelled; rebuilt for the stored size it holds the stored count again, which would
    // otherwise be lost to the largest count.
    {
        const QSignalBlocker blocker(form->nmrBuffersBox);
        fillBufferCounts(bufferSize, numberOfBuffers);
    }
    form->nmrBuffersBox->setCurrentIndex(form->nmrBuffersBox->findText(QString::number(numberOfBuffers)));
    form->bufferSizeBox->setCurrentIndex(form->bufferSizeBox->findText(QString::number(bufferSize)));

    advancedVisible = settings->advnVis;
    if (advancedVisible) {
        advancedToggle->setState(0);
        form->advancedGroupBox->show();
    } else {
        advancedToggle->setState(1);
        form->advancedGroupBox->hide();
    }

    const bool unconfirmed = settings->firstExecution || settings->audioSettingsInvalid;
    form->okBtn->setEnabled(unconfirmed);
    form->cancelBtn->setEnabled(!unconfirmed);

    form->autoSaveCheck->setChecked(settings->autoSave);
    form->autoStartCheck->setChecked(settings->autoStart);
}

RtAudio *AppOptions::interfaceObject(int api) const
{
    if (api == AudioInterfaces::Desktop)
        return dsAudio;
    if (api == AudioInterfaces::LowLatency)
        return asioAudio;
    return nullptr;
}

namespace {

// RtAudio falls back to another compiled interface when the one asked for is missing; the
// dialog would then list that interface's devices under the wrong name.
RtAudio *openInterface(int storedNumber)
{
    const RtAudio::Api api = AudioInterfaces::rtAudioApi(storedNumber);
    RtAudio *audio = new RtAudio(api);
    if (audio->getCurrentApi() != api) {
        delete audio;
        throw RtAudioError("interface not available", RtAudioError::NO_DEVICES_FOUND);
    }
    return audio;
}

} // namespace

void AppOptions::listDevices()
{
    form->audioDeviceInpList->clear();
    form->audioDeviceOutList->clear();
    form->audioDeviceNfoList->clear();
    inputItem = nullptr;
    outputItem = nullptr;

    // An interface that cannot be opened (not built into RtAudio, or its service refuses) is
    // left out, and the other one is still listed: a missing desktop interface must not hide
    // the low-latency devices.
    if (!dsAudio) {
        try {
            dsAudio = openInterface(AudioInterfaces::Desktop);
        } catch (RtAudioError &) {
            dsAudio = nullptr;
        }
    }
    if (dsAudio)
        addApiDevices(dsAudio, AudioInterfaces::Desktop, AudioInterfaces::displayName(AudioInterfaces::Desktop));

    if (!asioAudio) {
        try {
            asioAudio = openInterface(AudioInterfaces::LowLatency);
        } catch (RtAudioError &) {
            asioAudio = nullptr;
        }
    }
    if (asioAudio)
        addApiDevices(asioAudio, AudioInterfaces::LowLatency,
                      AudioInterfaces::displayName(AudioInterfaces::LowLatency));
}

void AppOptions::addApiDevices(RtAudio *audio, int api, const QString &label)
{
    int count = 0;
    try {
        count = static_cast<int>(deviceCount(audio));
    } catch (RtAudioError &) {
        count = 0;
    }
    if (count <= 0)
        return;

    QTreeWidgetItem *inputRow = new QTreeWidgetItem(form->audioDeviceInpList);
    QTreeWidgetItem *outputRow = new QTreeWidgetItem(form->audioDeviceOutList);
    for (QTreeWidgetItem *row : {inputRow, outputRow}) {
        row->setText(0, label);
        row->setData(0, interfaceRole, api);
        QFont font = row->font(0);
        font.setPointSize(9);
        row->setFont(0, font);
        row->setFlags(Qt::ItemIsEnabled);
    }

    try {
        for (int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = deviceInfo(audio, i);
            if (info.inputChannels >= 1)
                addDeviceItem(inputRow, api, info, i, true);
            if (info.outputChannels >= 2)
                addDeviceItem(outputRow, api, info, i, false);
        }
    } catch (RtAudioError &error) {
        QMessageBox::warning(this, tr("%1 - Opções").arg(productName),
                             tr("Não foi possível obter informação do dispositivo: %1")
                                 .arg(QString::fromStdString(error.getMessage())));
    }
    inputRow->setExpanded(true);
    outputRow->setExpanded(true);
}

void AppOptions::addDeviceItem(QTreeWidgetItem *parentRow, int api, const RtAudio::DeviceInfo &info, int index,
                               bool isInput)
{
    if (!info.probed)
        return;

    QTreeWidgetItem *row = new QTreeWidgetItem(parentRow);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    const QString name = QString::fromStdString(info.name);

    // A taken default is the side's choice as fully as a stored device found in the tree: it
    // carries its interface and duplex capability, or the confirmation would use an interface
    // number left from an earlier opening.
    // Each side takes its default from its own tree: a default output with a single channel
    // is listed only among the inputs and could never be opened as the output.
    if (isInput && info.isDefaultInput && !inputDefaultTaken) {
        inputItem = row;
        inputDefaultTaken = true;
        inputDeviceId = index;
        inputName = name;
        inputChannels = static_cast<int>(info.inputChannels);
        form->audioDeviceInpEdit->setText(inputName);
        inputApi = api;
        inputDuplex = info.duplexChannels > 0;
        inputMatched = true;
        form->audioDeviceInpList->setCurrentItem(row);
    }
    if (!isInput && info.isDefaultOutput && !outputDefaultTaken) {
        outputItem = row;
        outputDefaultTaken = true;
        outputDeviceId = index;
        outputName = name;
        outputChannels = static_cast<int>(info.outputChannels);
        form->audioDeviceOutEdit->setText(outputName);
        outputApi = api;
        outputDuplex = info.duplexChannels > 0;
        outputMatched = true;
        form->audioDeviceOutList->setCurrentItem(row);
    }

    row->setText(0, name);
    row->setText(1, QString::number(index));
    row->setTextAlignment(1, Qt::AlignHCenter);

    if (isInput) {
        if (index == inputDeviceId && !inputMatched && api == apiNumber) {
            form->audioDeviceInpList->setCurrentItem(row);
            inputApi = apiNumber;
            inputItem = row;
            inputMatched = true;
            inputDuplex = info.duplexChannels > 0;
            form->audioDeviceInpEdit->setText(inputName);
        }
    } else {
        if (index == outputDeviceId && !outputMatched && api == apiNumber) {
            form->audioDeviceOutList->setCurrentItem(row);
            outputApi = apiNumber;
            outputItem = row;
            outputMatched = true;
            outputDuplex = info.duplexChannels > 0;
            form->audioDeviceOutEdit->setText(outputName);
        }
    }
}

bool AppOptions::showDeviceInfo(QTreeWidgetItem *item, bool isInput)
{
    form->audioDeviceNfoList->clear();
    if (!item)
        return false;
    // Interface rows are the top-level rows; only their children are devices.
    QTreeWidgetItem *interfaceRow = item->parent();
    if (!interfaceRow)
        return false;

    const int api = interfaceRow->data(0, interfaceRole).toInt();
    RtAudio *audio = interfaceObject(api);
    if (!audio)
        return false;
    currentAudio = audio;
    if (isInput)
        inputApi = api;
    else
        outputApi = api;

    const int n = item->text(1).toInt();
    RtAudio::DeviceInfo info;
    try {
        info = deviceInfo(currentAudio, n);
    } catch (RtAudioError &error) {
        QMessageBox::warning(this, tr("%1 - Opções").arg(productName),
                             tr("Ocorreu um erro durante a aquisição de informação do dispositivo: %1")
                                 .arg(QString::fromStdString(error.getMessage())));
        form->audioDeviceNfoList->clear();
        return false;
    }

    QTreeWidget *tree = form->audioDeviceNfoList;
    QTreeWidgetItem *nameRow = new QTreeWidgetItem(tree, QStringList(tr("Nome do dispositivo de áudio:")));
    QTreeWidgetItem *nameChild = new QTreeWidgetItem(nameRow, QStringList(QString::fromStdString(info.name)));
    QFont bold = nameChild->font(0);
    bold.setWeight(75);
    nameChild->setFont(0, bold);
    nameRow->setExpanded(true);

    if (!info.probed) {
        new QTreeWidgetItem(tree, QStringList(tr("Não existe informação acerca do dispositivo seleccionado...")));
        return false;
    }

    QTreeWidgetItem *channelRow = new QTreeWidgetItem(tree, QStringList(tr("Número de canais de entrada\\saída:")));
    new QTreeWidgetItem(channelRow, QStringList(tr("Entrada: ") + QString::number(info.inputChannels)));
    new QTreeWidgetItem(channelRow, QStringList(tr("Saída: ") + QString::number(info.outputChannels)));
    new QTreeWidgetItem(channelRow, QStringList(tr("Duplex: ") + QString::number(info.duplexChannels)));
    channelRow->setExpanded(true);

    QTreeWidgetItem *formatRow = new QTreeWidgetItem(tree, QStringList(tr("Tipos de dados suportados:")));
    if (info.nativeFormats == 0) {
        new QTreeWidgetItem(formatRow, QStringList(tr("Não existe suporte de tipos nativos..?!")));
        new QTreeWidgetItem(formatRow, QStringList(QString()));
    } else {
        QString formats;
        if (info.nativeFormats & RTAUDIO_SINT8)
            formats += tr("8-bit signed, ");
        if (info.nativeFormats & RTAUDIO_SINT16)
            formats += tr("16-bit signed, ");
        if (info.nativeFormats & RTAUDIO_SINT24)
            formats += tr("24-bit signed, ");
        if (info.nativeFormats & RTAUDIO_SINT32)
            formats += tr("32-bit signed, ");
        if (info.nativeFormats & RTAUDIO_FLOAT32)
            formats += tr("32-bit float, ");
        if (info.nativeFormats & RTAUDIO_FLOAT64)
            formats += tr("64-bit float, ");
        formats.chop(2);
        new QTreeWidgetItem(formatRow, QStringList(formats));
    }
    formatRow->setExpanded(true);

    QTreeWidgetItem *rateRow = new QTreeWidgetItem(tree, QStringList(tr("Frequências de amostragem (nativas):")));
    QString rates;
    for (std::size_t i = 0; i < info.sampleRates.size(); ++i) {
        rates += QString::number(info.sampleRates[i]);
        rates += i + 1 < info.sampleRates.size() ? tr("Hz, ") : tr("Hz");
    }
    new QTreeWidgetItem(rateRow, QStringList(rates));
    rateRow->setExpanded(true);

    if (isInput) {
        inputDuplex = info.duplexChannels > 0;
        inputDeviceId = n;
        inputName = QString::fromStdString(info.name);
        inputChannels = static_cast<int>(info.inputChannels);
        form->audioDeviceInpEdit->setText(inputName);
    } else {
        outputDuplex = info.duplexChannels > 0;
        outputDeviceId = n;
        outputName = QString::fromStdString(info.name);
        outputChannels = static_cast<int>(info.outputChannels);
        form->audioDeviceOutEdit->setText(outputName);
    }

    if (rateListReady)
        fillSampleRates();
    return true;
}

void AppOptions::fillSampleRates()
{
    RtAudio *outAudio = interfaceObject(outputApi);
    RtAudio *inAudio = interfaceObject(inputApi);
    if (!outAudio || !inAudio)
        return;

    // A stored device number that the interface no longer has is refused by RtAudio; the list
    // then stays empty rather than ending the program.
    RtAudio::DeviceInfo outInfo;
    RtAudio::DeviceInfo inInfo;
    bool known = true;
    try {
        outInfo = deviceInfo(outAudio, outputDeviceId);
        inInfo = deviceInfo(inAudio, inputDeviceId);
    } catch (RtAudioError &) {
        known = false;
    }

    rateListReady = false;
    QComboBox *box = form->sampleRateBox;
    box->clear();
    if (known) {
        for (unsigned int r : outInfo.sampleRates) {
            const int rate = static_cast<int>(r);
            if (!isSampleRateSupported(inputApi, rate))
                continue;
            if (std::find(inInfo.sampleRates.begin(), inInfo.sampleRates.end(), r) != inInfo.sampleRates.end())
                box->addItem(QString::number(rate) + tr(" Hz"), rate);
        }
    }

    int chosen = 0;
    for (int i = 0; i < box->count(); ++i) {
        const int rate = box->itemData(i, Qt::UserRole).toInt();
        if (sampleRate >= rate) {
            box->setCurrentIndex(i);
            chosen = rate;
        }
    }
    if (box->count() > 0 && chosen == 0) {
        box->setCurrentIndex(0);
        chosen = box->itemData(0, Qt::UserRole).toInt();
    }
    sampleRate = chosen;
    rateListReady = true;
}

void AppOptions::fillBufferCounts(int size, int selectedCount)
{
    QComboBox *box = form->nmrBuffersBox;
    box->clear();
    for (int c : bufferCounts) {
        if (size > 0 && !allowedCount(c, size))
            break;
        box->addItem(QString::number(c));
        if (c == selectedCount)
            box->setCurrentIndex(box->count() - 1);
    }
}

void AppOptions::bufferSizeChange(int index)
{
    bufferSize = form->bufferSizeBox->itemText(index).toInt();

    QComboBox *box = form->nmrBuffersBox;
    box->blockSignals(true);
    const int previous = box->currentText().toInt();
    box->clear();
    bool kept = false;
    for (int c : bufferCounts) {
        if (!allowedCount(c, bufferSize))
            break;
        box->addItem(QString::number(c));
        if (c == previous) {
            box->setCurrentIndex(box->count() - 1);
            kept = true;
        }
    }
    if (!kept)
        box->setCurrentIndex(box->count() - 1);
    nmrBuffersChange(box->currentIndex());
    box->blockSignals(false);
    form->okBtn->setEnabled(true);
}

void AppOptions::nmrBuffersChange(int index)
{
    numberOfBuffers = form->nmrBuffersBox->itemText(index).toInt();
    form->okBtn->setEnabled(true);
}

void AppOptions::sampleRateChanged(int index)
{
    if (!rateListReady)
        return;
    sampleRate = form->sampleRateBox->itemData(index, Qt::UserRole).toInt();
    form->okBtn->setEnabled(true);
}

void AppOptions::inpDevicePressed(QTreeWidgetItem *item)
{
    form->okBtn->setEnabled(showDeviceInfo(item, true));
}

void AppOptions::outDevicePressed(QTreeWidgetItem *item)
{
    form->okBtn->setEnabled(showDeviceInfo(item, false));
}

void AppOptions::update_auto_start(bool)
{
    form->okBtn->setEnabled(true);
}

void AppOptions::update_auto_save(bool)
{
    form->okBtn->setEnabled(true);
}

void AppOptions::show_expand_collapse(int action)
{
    if (action == 0) {
        advancedVisible = false;
        form->advancedGroupBox->hide();
    } else if (action == 1) {
        advancedVisible = true;
        form->advancedGroupBox->show();
    }
}

void AppOptions::confirmOptions()
{
    bool ok = false;
    if (inputDuplex) {
        outputDeviceId = inputDeviceId;
        apiNumber = inputApi;
        outputName = inputName;
        ok = applyAudioOptions();
    } else if (outputDuplex) {
        inputDeviceId = outputDeviceId;
        apiNumber = outputApi;
        inputName = outputName;
        ok = applyAudioOptions();
    } else if (inputApi == outputApi) {
        apiNumber = inputApi;
        ok = applyAudioOptions();
    } else {
        QMessageBox::information(this, tr("%1 - Opções").arg(productName),
                                 tr("Dispositivos que não suportem o modo \"full duplex\" têm de pertencer à "
                                    "mesma API áudio\n(Ex. Direct Sound)"));
        ok = false;
    }

    if (fileCheck && apiNumber == AudioInterfaces::LowLatency) {
        const int rate = isWaveFileName(engine->inputFileName) ? engine->streamSampleRate : engine->sampleRate;
        if (rate < 44100) {
            QMessageBox box(this);
            box.setIcon(QMessageBox::NoIcon);
            box.setWindowTitle(tr("%1 - Opções").arg(productName));
            box.setText(tr("O dispositivo de áudio especificado não suporta a reprodução do ficheiro actual.\n"
                           "Deseja prosseguir?"));
            box.addButton(tr("                Sim                "), QMessageBox::ActionRole);
            QPushButton *another = box.addButton(tr("Não, especificar um novo dispositivo"), QMessageBox::ActionRole);
            box.exec();
            if (box.clickedButton() == another)
                return;
        }
    }

    if (ok) {
        settings->setPlayBackDeviceName(inputName);
        settings->playBackDeviceId = inputDeviceId;
        settings->playBackDeviceChannels = inputChannels;
        settings->setRecordDeviceName(outputName);
        settings->recordDeviceId = outputDeviceId;
        settings->recordDeviceChannels = outputChannels;
        settings->sampleRate = sampleRate;
        settings->bufferSize = bufferSize;
        settings->nmrBuffers = numberOfBuffers;
        settings->setApiNumber(apiNumber);

        engine->inputDeviceId = inputDeviceId;
        engine->outputDeviceId = outputDeviceId;
        engine->inputDeviceName = inputName;
        engine->outputDeviceName = outputName;
        engine->inputChannels = inputChannels;
        engine->outputChannels = outputChannels;
        engine->sampleRate = sampleRate;
        engine->bufferSize = bufferSize;
        engine->numberOfBuffers = numberOfBuffers;
        engine->apiNumber = apiNumber;

        settings->firstExecution = false;
        settings->audioSettingsInvalid = false;
    }

    settings->advnVis = advancedVisible;
    settings->autoStart = form->autoStartCheck->isChecked();
    settings->autoSave = form->autoSaveCheck->isChecked();

    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool AppOptions::applyAudioOptions()
{
    if (sampleRate <= 0)
        return false;
    if (apiNumber == AudioInterfaces::LowLatency) {
        inputChannels = 2;
        outputChannels = 2;
    }
    // Only the first input channel is used and the engine writes two output channels; the
    // settings file accepts at most two of each, so a larger device count would make the
    // next start throw the whole configuration away.
    inputChannels = std::min(inputChannels, 2);
    outputChannels = std::min(outputChannels, 2);
    if (inputChannels <= 0)
        return false;
    if (outputChannels <= 0 || outputChannels != 2)
        return false;

    // Neither side was found nor chosen under an interface the dialog offers: there is nothing
    // to test, and RtAudio would pick an interface of its own.
    const bool offered = apiNumber == AudioInterfaces::Desktop || apiNumber == AudioInterfaces::LowLatency;
    // A second try for the same reason as the device queries: one refused client must not
    // turn a usable choice into an error.
    for (int attempt = 0; offered && attempt < 2; ++attempt)
        if (engine->probeDevices(outputDeviceId, 2, inputDeviceId, inputChannels, sampleRate,
                                 static_cast<unsigned int>(bufferSize), numberOfBuffers, apiNumber, outputName,
                                 inputName))
            return true;

    QMessageBox::information(this, tr("%1 - Opções").arg(productName),
                             QStringLiteral("Não foi possível carregar as novas configurações para o áudio"));
    return false;
}

void AppOptions::cancelOptions()
{
    settings->advnVis = advancedVisible;
    done(QDialog::Rejected);
}
