// libFuzzer target for the full-text index's two cache files: any bytes as a dictionary or a
// document list must load or be refused cleanly, never crash, never allocate for a count the
// bytes cannot hold, and what loads must be what the search relies on and save back unchanged.
//
// The first byte picks the reader: even, the rest is a document list; odd, the rest is a
// dictionary over a document list of (second byte) pages.

#include "DictionaryFile.h"
#include "DocumentListFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkDocumentList(const QByteArray &bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QStringList documents;
    if (!assistantLib::DocumentListFile::read(&in, &documents))
        return;
    if (documents.size() > 32768)
        std::abort();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!assistantLib::DocumentListFile::write(&out, documents) || out.data() != bytes)
        std::abort();
}

void checkDictionary(const QByteArray &bytes, int documentCount)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QHash<QString, assistantLib::DictEntry> dictionary;
    if (!assistantLib::DictionaryFile::read(&in, documentCount, &dictionary))
        return;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (it.key().size() < 2 || it.key().size() > 63 || it->postings.isEmpty())
            std::abort();
        int previous = -1;
        for (const assistantLib::Posting &p : it->postings) {
            if (p.document <= previous || p.document >= documentCount || p.frequency < 1)
                std::abort();
            previous = p.document;
        }
    }
    // The records need not come in term order to load, so only the size must come back.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!assistantLib::DictionaryFile::write(&out, dictionary) || out.data().size() != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] % 2 == 0)
        checkDocumentList(QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)));
    else
        checkDictionary(QByteArray(reinterpret_cast<const char *>(data) + 2, int(size - 2)), data[1]);
    return 0;
}
