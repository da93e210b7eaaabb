#include "AppOptions.h"

#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "ImageExpand.h"
#include "JackRateNotice.h"
#include "NoDefaultsNotice.h"
#include "SampleRates.h"
#include "ui_AppOptions.h"

#include <QColor>
#include <QEventLoop>
#include <QFont>
#include <QMessageBox>
#include <QTimer>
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

// Device rows carry the server's name of their device; interface rows, status notes and rows
// of missing devices carry none.
constexpr int serverIdRole = Qt::UserRole + 1;

} // namespace

AppOptions::AppOptions(QWidget *parent, AudioOperations *engineIn, AppSettings *settingsIn)
    : QDialog(parent), mainWindow(parent), engine(engineIn), settings(settingsIn)
{
    form = new Ui_AppOptions;
    form->setupUi(this);
    setWindowTitle(tr("%1 - Opções").arg(productName));

    interfaces[0].api = AudioInterfaces::Desktop;
    interfaces[1].api = AudioInterfaces::LowLatency;
    listingTimer = new QTimer(this);
    listingTimer->setInterval(PollMs);
    connect(listingTimer, &QTimer::timeout, this, &AppOptions::pollListings);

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
    // Two devices of one description are told apart by the server's name behind it, which
    // differs near its end.
    form->audioDeviceInpList->setTextElideMode(Qt::ElideMiddle);
    form->audioDeviceOutList->setTextElideMode(Qt::ElideMiddle);

    advancedVisible = false;
    inputItem = nullptr;
    outputItem = nullptr;
}

AppOptions::~AppOptions()
{
    disconnect();
    listingTimer->stop();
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
    // The wait for the listings turns the event loop: a second opening meanwhile is the same.
    if (opening)
        return false;
    opening = true;

    // Some drivers refuse a second client on a device: free it before listing and testing.
    engine->closeAudio();
    loadOptions();
    startListings();
    waitForListings(ShowWaitMs);

    if (!listingPending() && !anyDeviceListed()) {
        // Told apart for the user: no server runs for any interface, or the servers that answer
        // have no device to offer.
        bool anyServer = false;
        for (const Interface &entry : interfaces)
            anyServer = anyServer || entry.list.status == DeviceList::Status::Listed;
        QMessageBox::information(this, tr("%1 - Opções").arg(productName),
                                 anyServer ? tr("Não existem dispositivos de áudio válidos instalados")
                                           : tr("Nenhum servidor de áudio responde.\n"
                                                "Inicie o servidor de som do ambiente de trabalho (PulseAudio "
                                                "ou PipeWire) ou o servidor JACK."));
        releaseAudio();
        setResult(QDialog::Rejected);
        opening = false;
        return false;
    }

    fillSampleRates();
    if (inputItem)
        showDeviceInfo(inputItem, true);
    // Unconfirmed settings can be confirmed as they come once both sides have a device.
    form->okBtn->setEnabled(unconfirmed && bothSidesChosen());
    updateCancel();

    // Listings that are still out fill their interface in as they end.
    listingTimer->start();
    const int result = exec();
    releaseAudio();
    opening = false;
    return result == QDialog::Accepted;
}

void AppOptions::releaseAudio()
{
    listingTimer->stop();
    // A listing still out is left to end on its own thread; its answer is of no use now.
    for (Interface &entry : interfaces)
        entry.listing.reset();
}

bool AppOptions::listingPending() const
{
    for (const Interface &entry : interfaces)
        if (entry.listing)
            return true;
    return false;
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
    inputServerId = settings->playBackDeviceServerId;
    inputDeviceId = settings->playBackDeviceId;
    inputChannels = settings->playBackDeviceChannels;
    outputName = settings->recordDeviceName();
    outputServerId = settings->recordDeviceServerId;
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
    inputFromDefault = false;
    outputFromDefault = false;
    // The server's default devices take a side only where no device is stored for it (a new
    // user, settings that were reset): a stored device that is missing is shown as missing and
    // the user chooses, since another device in its place may be the speakers beside a live
    // microphone.
    const auto stored = [](const QString &serverId, const QString &name, const QString &placeholder) {
        return !serverId.isEmpty() || (!name.isEmpty() && name != placeholder);
    };
    inputDefaultTaken = !settings->firstExecution
        && stored(inputServerId, inputName, settings->defaultPlayBackDeviceName);
    outputDefaultTaken = !settings->firstExecution
        && stored(outputServerId, outputName, settings->defaultRecordDeviceName);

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

    unconfirmed = settings->firstExecution || settings->audioSettingsInvalid;
    rateRefusalShown = false;
    form->okBtn->setEnabled(false);
    form->cancelBtn->setEnabled(!unconfirmed);

    form->autoSaveCheck->setChecked(settings->autoSave);
    form->autoStartCheck->setChecked(settings->autoStart);
}

AppOptions::Interface *AppOptions::interfaceOf(int api)
{
    for (Interface &entry : interfaces)
        if (entry.api == api)
            return &entry;
    return nullptr;
}

void AppOptions::startListings()
{
    form->audioDeviceInpList->clear();
    form->audioDeviceOutList->clear();
    form->audioDeviceNfoList->clear();
    inputItem = nullptr;
    outputItem = nullptr;

    for (Interface &entry : interfaces) {
        entry.list = DeviceList();
        entry.listed = false;
        entry.notAnswering = false;
        entry.listing = DeviceListing::start(entry.api);
        entry.waiting.start();
        for (QTreeWidget *tree : {form->audioDeviceInpList, form->audioDeviceOutList}) {
            QTreeWidgetItem *row = new QTreeWidgetItem(tree);
            row->setText(0, AudioInterfaces::displayName(entry.api));
            row->setData(0, interfaceRole, entry.api);
            QFont font = row->font(0);
            font.setPointSize(9);
            row->setFont(0, font);
            row->setFlags(Qt::ItemIsEnabled);
        }
        showInterface(entry);
    }
}

void AppOptions::waitForListings(int ms)
{
    // The event loop turns meanwhile: the main window keeps answering, however long a server
    // takes.
    QElapsedTimer since;
    since.start();
    for (;;) {
        pollListings();
        if (!listingPending() || since.elapsed() >= ms)
            break;
        QEventLoop loop;
        QTimer::singleShot(PollMs / 5 + 1, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void AppOptions::pollListings()
{
    bool changed = false;
    for (Interface &entry : interfaces) {
        if (!entry.listing)
            continue;
        if (entry.listing->isDone()) {
            const DeviceList found = entry.listing->result();
            entry.listing.reset();
            changed = true;
            if (found.status == DeviceList::Status::NoAnswer) {
                // The server is there but stopped: ask again, and let the user know meanwhile.
                entry.notAnswering = true;
                entry.listing = DeviceListing::start(entry.api);
                showInterface(entry);
                continue;
            }
            entry.list = found;
            entry.listed = true;
            entry.notAnswering = false;
            const bool hadInput = inputItem != nullptr;
            const int defaultsBefore = defaultsInterface();
            showInterface(entry);
            // An answer that decides which interface gives the defaults settles the one listed
            // before it.
            const int defaultsNow = defaultsInterface();
            if (defaultsNow != defaultsBefore && defaultsNow != entry.api)
                if (Interface *other = interfaceOf(defaultsNow))
                    showInterface(*other);
            // A listing that ends once the dialog is up settles its sides as the opening would.
            if (isVisible()) {
                fillSampleRates();
                if (inputItem && !hadInput)
                    showDeviceInfo(inputItem, true);
            }
        } else if (!entry.notAnswering && entry.waiting.elapsed() >= DeviceListing::AnswerWaitMs) {
            // A client library that cannot give up (JACK's) still holds its thread: the answer
            // is taken whenever it comes.
            entry.notAnswering = true;
            showInterface(entry);
            changed = true;
        }
    }
    if (!listingPending())
        listingTimer->stop();
    if (changed) {
        updateCancel();
        if (unconfirmed)
            form->okBtn->setEnabled(bothSidesChosen());
    }
}

void AppOptions::addNoteItem(QTreeWidgetItem *parentRow, const QString &text, bool missing)
{
    QTreeWidgetItem *row = new QTreeWidgetItem(parentRow);
    row->setText(0, text);
    row->setToolTip(0, text);
    row->setFlags(Qt::ItemIsEnabled);
    QFont font = row->font(0);
    font.setItalic(true);
    row->setFont(0, font);
    if (missing)
        row->setForeground(0, QColor(170, 0, 0));
    else
        row->setForeground(0, QColor(100, 100, 100));
}

QString AppOptions::shownName(const Interface &entry, const ListedDevice &device, bool isInput) const
{
    const DeviceList::Side side = isInput ? DeviceList::Side::Input : DeviceList::Side::Output;
    if (entry.list.countDescribed(side, device.description) > 1)
        return QStringLiteral("%1 (%2)").arg(device.description, device.serverId);
    return device.description;
}

void AppOptions::showInterface(Interface &entry)
{
    QTreeWidget *trees[2] = {form->audioDeviceInpList, form->audioDeviceOutList};
    for (int t = 0; t < 2; ++t) {
        const bool isInput = t == 0;
        QTreeWidgetItem *parentRow = nullptr;
        for (int i = 0; i < trees[t]->topLevelItemCount(); ++i)
            if (trees[t]->topLevelItem(i)->data(0, interfaceRole).toInt() == entry.api)
                parentRow = trees[t]->topLevelItem(i);
        if (!parentRow)
            continue;
        if ((isInput ? inputItem : outputItem) && (isInput ? inputItem : outputItem)->parent() == parentRow) {
            if (isInput) {
                inputItem = nullptr;
                inputMatched = false;
                inputDefaultTaken = inputDefaultTaken && !inputFromDefault;
                inputFromDefault = false;
            } else {
                outputItem = nullptr;
                outputMatched = false;
                outputDefaultTaken = outputDefaultTaken && !outputFromDefault;
                outputFromDefault = false;
            }
        }
        qDeleteAll(parentRow->takeChildren());

        if (!entry.listed) {
            addNoteItem(parentRow,
                        entry.notAnswering ? tr("O servidor não responde: à espera que volte a responder…")
                                           : tr("À espera da lista de dispositivos do servidor…"),
                        false);
        } else if (entry.list.status != DeviceList::Status::Listed) {
            addNoteItem(parentRow, tr("Nenhum servidor responde por esta interface"), false);
        } else {
            int shown = 0;
            for (int i = 0; i < static_cast<int>(entry.list.devices.size()); ++i) {
                const ListedDevice &d = entry.list.devices[static_cast<std::size_t>(i)];
                if (isInput ? d.inputChannels >= 1 : d.outputChannels >= 2) {
                    addDeviceItem(parentRow, entry, i, isInput);
                    ++shown;
                }
            }
            if (shown == 0)
                addNoteItem(parentRow, tr("Sem dispositivos"), false);
            // The stored device of this side, not listed: shown as missing, nothing in its place.
            // (A side that took the server's default is matched already.)
            const bool matched = isInput ? inputMatched : outputMatched;
            const bool stored = isInput ? inputDefaultTaken : outputDefaultTaken;
            if (!matched && stored && entry.api == apiNumber) {
                const QString name = isInput ? inputName : outputName;
                bool ambiguous = false;
                entry.list.find(isInput ? DeviceList::Side::Input : DeviceList::Side::Output,
                                isInput ? inputServerId : outputServerId, name, &ambiguous);
                const QString note = ambiguous ? tr("%1 (há mais de um com este nome: escolha um)").arg(name)
                                               : tr("%1 (não disponível)").arg(name);
                addNoteItem(parentRow, note, true);
                (isInput ? form->audioDeviceInpEdit : form->audioDeviceOutEdit)->setText(note);
            }
        }
        parentRow->setExpanded(true);
    }
    settleCurrentRows();
}

void AppOptions::settleCurrentRows()
{
    // A side without a device shows none highlighted: the tree's current row is then an
    // interface row, which cannot be selected, so that focus alone selects nothing either.
    QTreeWidget *trees[2] = {form->audioDeviceInpList, form->audioDeviceOutList};
    QTreeWidgetItem *chosen[2] = {inputItem, outputItem};
    for (int t = 0; t < 2; ++t) {
        if (chosen[t]) {
            trees[t]->setCurrentItem(chosen[t]);
        } else if (trees[t]->topLevelItemCount() > 0) {
            trees[t]->clearSelection();
            trees[t]->setCurrentItem(trees[t]->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
        }
    }
}

void AppOptions::addDeviceItem(QTreeWidgetItem *parentRow, const Interface &entry, int index, bool isInput)
{
    const ListedDevice &info = entry.list.devices[static_cast<std::size_t>(index)];
    const int api = entry.api;
    QTreeWidgetItem *row = new QTreeWidgetItem(parentRow);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    const QString name = shownName(entry, info, isInput);
    row->setData(0, serverIdRole, info.serverId);
    row->setToolTip(0, info.description == info.serverId
                           ? info.description
                           : QStringLiteral("%1\n%2").arg(info.description, info.serverId));
    row->setText(0, name);
    row->setText(1, QString::number(index));
    row->setTextAlignment(1, Qt::AlignHCenter);

    const bool duplex = info.inputChannels > 0 && info.outputChannels > 0;
    const DeviceList::Side side = isInput ? DeviceList::Side::Input : DeviceList::Side::Output;
    // Where no device was stored yet (a new user, or settings that were reset) the server's
    // default takes the side, both sides from one interface, as fully as a stored device found in the tree: it carries its
    // interface and duplex capability. A monitor is never the default input. Each side takes
    // its default from its own tree: a default output with a single channel is listed only
    // among the inputs and could never be opened as the output.
    const ListedDevice *serverDefault = defaultsInterface() == api ? entry.list.defaultDevice(side) : nullptr;
    if (isInput && !inputDefaultTaken && serverDefault == &info) {
        inputItem = row;
        inputDefaultTaken = true;
        inputDeviceId = index;
        inputName = info.description;
        inputServerId = info.serverId;
        inputChannels = info.inputChannels;
        form->audioDeviceInpEdit->setText(name);
        inputApi = api;
        inputDuplex = duplex;
        inputMatched = true;
        inputFromDefault = true;
        form->audioDeviceInpList->setCurrentItem(row);
        return;
    }
    if (!isInput && !outputDefaultTaken && serverDefault == &info) {
        outputItem = row;
        outputDefaultTaken = true;
        outputDeviceId = index;
        outputName = info.description;
        outputServerId = info.serverId;
        outputChannels = info.outputChannels;
        form->audioDeviceOutEdit->setText(name);
        outputApi = api;
        outputDuplex = duplex;
        outputMatched = true;
        outputFromDefault = true;
        form->audioDeviceOutList->setCurrentItem(row);
        return;
    }

    // The stored device: by the server's name where the settings keep it, else by a description
    // no other device of the side has. Never by its number, which another device may have now.
    if (api != apiNumber || (isInput ? inputMatched : outputMatched) || !(isInput ? inputDefaultTaken : outputDefaultTaken))
        return;
    const ListedDevice *stored = entry.list.find(side, isInput ? inputServerId : outputServerId,
                                                 isInput ? inputName : outputName);
    if (stored != &info)
        return;
    if (isInput) {
        form->audioDeviceInpList->setCurrentItem(row);
        inputApi = apiNumber;
        inputItem = row;
        inputMatched = true;
        inputDuplex = duplex;
        inputDeviceId = index;
        inputServerId = info.serverId;
        form->audioDeviceInpEdit->setText(name);
    } else {
        form->audioDeviceOutList->setCurrentItem(row);
        outputApi = apiNumber;
        outputItem = row;
        outputMatched = true;
        outputDuplex = duplex;
        outputDeviceId = index;
        outputServerId = info.serverId;
        form->audioDeviceOutEdit->setText(name);
    }
}

const ListedDevice *AppOptions::deviceOf(QTreeWidgetItem *item, int *api, int *index)
{
    if (!item || !item->parent() || item->data(0, serverIdRole).isNull())
        return nullptr;
    const int interfaceNumber = item->parent()->data(0, interfaceRole).toInt();
    Interface *entry = interfaceOf(interfaceNumber);
    const int n = item->text(1).toInt();
    if (!entry || !entry->listed || n < 0 || n >= static_cast<int>(entry->list.devices.size()))
        return nullptr;
    if (api)
        *api = interfaceNumber;
    if (index)
        *index = n;
    return &entry->list.devices[static_cast<std::size_t>(n)];
}

int AppOptions::defaultsInterface() const
{
    // The first interface, in the trees' order, whose server has a default output; none until
    // every interface before it has answered, so that a late answer cannot change it.
    for (const Interface &entry : interfaces) {
        if (!entry.listed)
            return 0;
        if (entry.list.defaultDevice(DeviceList::Side::Output))
            return entry.api;
    }
    return 0;
}

bool AppOptions::anyDeviceListed() const
{
    for (const Interface &entry : interfaces)
        for (const ListedDevice &d : entry.list.devices)
            if (d.inputChannels >= 1 || d.outputChannels >= 2)
                return true;
    return false;
}

bool AppOptions::bothSidesChosen() const
{
    // A duplex device chosen on one side is the other side's too.
    return (inputItem || outputDuplex) && (outputItem || inputDuplex);
}

void AppOptions::updateCancel()
{
    // Leaving is always possible while a server keeps the dialog waiting.
    bool waiting = false;
    for (const Interface &entry : interfaces)
        waiting = waiting || entry.notAnswering;
    form->cancelBtn->setEnabled(!unconfirmed || waiting || rateRefusalShown);
}

int AppOptions::confirmedInterface() const
{
    // As confirmOptions decides it: a duplex device brings its interface to both sides.
    if (inputDuplex)
        return inputApi;
    if (outputDuplex)
        return outputApi;
    return inputApi == outputApi ? inputApi : 0;
}

int AppOptions::refusedServerRate() const
{
    if (!bothSidesChosen())
        return 0;
    const int api = confirmedInterface();
    for (const Interface &entry : interfaces) {
        if (entry.api != api || !entry.listed || !entry.list.fixedRate || entry.list.serverRate <= 0)
            continue;
        return isSampleRateSupported(api, entry.list.serverRate) ? 0 : entry.list.serverRate;
    }
    return 0;
}

void AppOptions::showRateState()
{
    // A server that runs at one rate the program does not offer there leaves nothing to choose:
    // the list says so where the user looks for the rate, and Confirmar says it whole. From then
    // on Cancelar leaves even an unconfirmed opening, since nothing on this interface can be
    // confirmed until the server runs at another rate.
    const int refused = refusedServerRate();
    if (refused) {
        // Shown, never chosen: the rate stays unset.
        const QSignalBlocker blocker(form->sampleRateBox);
        form->sampleRateBox->clear();
        form->sampleRateBox->addItem(tr("JACK: %1 Hz").arg(refused), 0);
    }
    form->sampleRateBox->setEnabled(refused == 0);
    form->sampleRateBox->setToolTip(refused ? JackRateNotice::text(refused, productName)
                                            : tr("Frequência de amostragem do áudio"));
    if (refused && !rateRefusalShown) {
        rateRefusalShown = true;
        updateCancel();
    }
}

bool AppOptions::showDeviceInfo(QTreeWidgetItem *item, bool isInput)
{
    form->audioDeviceNfoList->clear();
    int api = 0;
    int n = -1;
    // Interface rows, notes and missing devices carry no device.
    const ListedDevice *device = deviceOf(item, &api, &n);
    if (!device)
        return false;
    if (isInput)
        inputApi = api;
    else
        outputApi = api;
    const ListedDevice info = *device;
    const int duplexChannels = std::min(info.inputChannels, info.outputChannels);

    QTreeWidget *tree = form->audioDeviceNfoList;
    QTreeWidgetItem *nameRow = new QTreeWidgetItem(tree, QStringList(tr("Nome do dispositivo de áudio:")));
    QTreeWidgetItem *nameChild = new QTreeWidgetItem(nameRow, QStringList(info.description));
    QFont bold = nameChild->font(0);
    bold.setWeight(75);
    nameChild->setFont(0, bold);
    if (info.serverId != info.description)
        new QTreeWidgetItem(nameRow, QStringList(info.serverId));
    nameRow->setExpanded(true);

    QTreeWidgetItem *channelRow = new QTreeWidgetItem(tree, QStringList(tr("Número de canais de entrada\\saída:")));
    new QTreeWidgetItem(channelRow, QStringList(tr("Entrada: ") + QString::number(info.inputChannels)));
    new QTreeWidgetItem(channelRow, QStringList(tr("Saída: ") + QString::number(info.outputChannels)));
    new QTreeWidgetItem(channelRow, QStringList(tr("Duplex: ") + QString::number(duplexChannels)));
    channelRow->setExpanded(true);

    // Both streams exchange 32-bit floating-point samples with every server.
    QTreeWidgetItem *formatRow = new QTreeWidgetItem(tree, QStringList(tr("Tipos de dados suportados:")));
    new QTreeWidgetItem(formatRow, QStringList(tr("32-bit float")));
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
        inputItem = item;
        inputDuplex = duplexChannels > 0;
        inputDeviceId = n;
        inputName = info.description;
        inputServerId = info.serverId;
        inputChannels = info.inputChannels;
        form->audioDeviceInpEdit->setText(item->text(0));
    } else {
        outputItem = item;
        outputDuplex = duplexChannels > 0;
        outputDeviceId = n;
        outputName = info.description;
        outputServerId = info.serverId;
        outputChannels = info.outputChannels;
        form->audioDeviceOutEdit->setText(item->text(0));
    }

    if (rateListReady)
        fillSampleRates();
    return true;
}

void AppOptions::fillSampleRates()
{
    const Interface *outEntry = interfaceOf(outputApi);
    const Interface *inEntry = interfaceOf(inputApi);

    // A side without a device yet, or whose device is not listed (missing, or its server not
    // answering), has no rates: the list then stays empty until both sides have one.
    const auto deviceAt = [](const Interface *entry, int id) -> const ListedDevice * {
        if (!entry || !entry->listed || id < 0 || id >= static_cast<int>(entry->list.devices.size()))
            return nullptr;
        return &entry->list.devices[static_cast<std::size_t>(id)];
    };
    const ListedDevice *outInfo = outputItem || inputDuplex ? deviceAt(outEntry, outputDeviceId) : nullptr;
    const ListedDevice *inInfo = inputItem || outputDuplex ? deviceAt(inEntry, inputDeviceId) : nullptr;

    rateListReady = false;
    QComboBox *box = form->sampleRateBox;
    box->clear();
    if (outInfo && inInfo) {
        for (int rate : outInfo->sampleRates) {
            if (!isSampleRateSupported(inputApi, rate))
                continue;
            if (std::find(inInfo->sampleRates.begin(), inInfo->sampleRates.end(), rate) != inInfo->sampleRates.end())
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
    showRateState();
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
    form->okBtn->setEnabled(showDeviceInfo(item, true) && bothSidesChosen());
}

void AppOptions::outDevicePressed(QTreeWidgetItem *item)
{
    form->okBtn->setEnabled(showDeviceInfo(item, false) && bothSidesChosen());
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
    // Refused with the reason, the dialog left open with the user's choice: closing it would
    // read as a set-up that worked, while the main window stays without devices.
    if (const int refused = refusedServerRate()) {
        QMessageBox::information(this, tr("%1 - Opções").arg(productName), JackRateNotice::text(refused, productName));
        return;
    }

    bool ok = false;
    if (inputDuplex) {
        outputDeviceId = inputDeviceId;
        apiNumber = inputApi;
        outputName = inputName;
        outputServerId = inputServerId;
        ok = applyAudioOptions();
    } else if (outputDuplex) {
        inputDeviceId = outputDeviceId;
        apiNumber = outputApi;
        inputName = outputName;
        inputServerId = outputServerId;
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
        settings->playBackDeviceServerId = inputServerId;
        settings->playBackDeviceId = inputDeviceId;
        settings->playBackDeviceChannels = inputChannels;
        settings->setRecordDeviceName(outputName);
        settings->recordDeviceServerId = outputServerId;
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
        engine->inputDeviceServerId = inputServerId;
        engine->outputDeviceServerId = outputServerId;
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
                                 inputName, outputServerId, inputServerId))
            return true;

    QString text = QStringLiteral("Não foi possível carregar as novas configurações para o áudio");
    // A server without any default device fails every choice alike: the reason is the server's.
    if (engine->serverFault == ServerFault::NoDefaults)
        text += QLatin1Char('\n') + NoDefaultsNotice::text(engine->serverName, AudioInterfaces::displayName(apiNumber));
    QMessageBox::information(this, tr("%1 - Opções").arg(productName), text);
    return false;
}

void AppOptions::cancelOptions()
{
    settings->advnVis = advancedVisible;
    done(QDialog::Rejected);
}
